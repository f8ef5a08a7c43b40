# SPDX-License-Identifier: MIT
# Bash completion for hexolan.
_hexolan() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    local options="-h --help -d --data --data-file -o --output --mode --zip --country --service --codes
        --position --no-tilde --dpi --fg --bg --format --quiet-zone --rotate --module-mm --latin1 --eci
        --zip-fill --carrier-header --encoder --strict --settings --save-settings --dump --batch --batch-format --jobs
        --version"
    case "$prev" in
        --format) COMPREPLY=($(compgen -W "png bmp svg eps pdf" -- "$cur")); return ;;
        --dump) COMPREPLY=($(compgen -W "codewords grid geometry" -- "$cur")); return ;;
        --batch-format) COMPREPLY=($(compgen -W "csv jsonl" -- "$cur")); return ;;
        --encoder) COMPREPLY=($(compgen -W "rules shortest" -- "$cur")); return ;;
        --mode) COMPREPLY=($(compgen -W "2 3 4 5 6" -- "$cur")); return ;;
        --rotate) COMPREPLY=($(compgen -W "0 90 180 270" -- "$cur")); return ;;
        --bg) COMPREPLY=($(compgen -W "none" -- "$cur")); return ;;
        --data-file | -o | --output | --settings | --save-settings | --batch)
            COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -d | --data | --zip | --country | --service | --codes | --position | --dpi | --fg | --quiet-zone | \
            --module-mm | --eci | --jobs | --carrier-header) return ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _hexolan hexolan
