# SPDX-License-Identifier: MIT
# cmake -DGENSYMBOLS=dpkg-gensymbols -DLIBRARY=lib.so.X.Y.Z -DPACKAGE=name -DVERSION=X.Y.Z
#       -DDEV=name-dev -DOUT=symbols -P HexolanSymbols.cmake
# Writes the symbols file of a shared library's Debian package: every exported symbol as of
# VERSION, and the package that programs using them build against.
execute_process(COMMAND ${GENSYMBOLS} -q -p${PACKAGE} -v${VERSION} -e${LIBRARY} -O${OUT}.new COMMAND_ERROR_IS_FATAL ANY)
file(READ ${OUT}.new symbols)
string(FIND "${symbols}" "\n" eol)
math(EXPR body "${eol} + 1")
string(SUBSTRING "${symbols}" 0 ${body} head)
string(SUBSTRING "${symbols}" ${body} -1 rest)
file(WRITE ${OUT} "${head}* Build-Depends-Package: ${DEV}\n${rest}")
file(REMOVE ${OUT}.new)
