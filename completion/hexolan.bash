# SPDX-License-Identifier: MIT
# Bash completion for hexolan. Words come from compgen one a line (mapfile), so a file name
# with blanks stays one word; complete -o filenames quotes it and puts a slash after a folder.
_hexolan_words() {
    mapfile -t COMPREPLY < <(compgen "$@")
}
_hexolan() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    local options="-h --help -d --data --data-file -o --output --mode --zip --country --service --codes
        --position --no-tilde --escapes --dpi --fg --bg --format --quiet-zone --rotate --module-mm --latin1 --eci
        --zip-fill --carrier-header --encoder --verify --strict --settings --save-settings --dump --batch --batch-format --jobs
        --version"
    # hexolan serve [options]: the service's own options.
    if [ "$COMP_CWORD" -ge 2 ] && [ "${COMP_WORDS[1]}" = serve ]; then
        case "$prev" in
            --listen | --workers | --max-connections | --max-connections-per-peer | --max-requests-per-connection | \
                --max-request-line | --max-header-bytes | --max-body-bytes | --max-batch-bytes | --max-batch-pixels | \
                --read-timeout | --idle-timeout | --first-byte-timeout | --shutdown-grace | --max-age | --cors)
                COMPREPLY=()
                return
                ;;
        esac
        _hexolan_words -W "-h --help --listen --workers --max-connections --max-connections-per-peer
            --max-requests-per-connection --max-request-line --max-header-bytes --max-body-bytes --max-batch-bytes
            --max-batch-pixels --read-timeout --idle-timeout --first-byte-timeout --shutdown-grace --max-age --cors" -- "$cur"
        return
    fi
    # hexolan read takes pictures and its own options.
    if [ "$COMP_CWORD" -gt 1 ] && [ "${COMP_WORDS[1]}" = read ]; then
        local read_options="-h --help --json --grade --accept-doubtful"
        if [[ "$cur" == -* ]]; then
            _hexolan_words -W "$read_options" -- "$cur"
        else
            _hexolan_words -f -- "$cur"
        fi
        return
    fi
    [ "$COMP_CWORD" -eq 1 ] && options="serve read $options"
    case "$prev" in
        --format) _hexolan_words -W "png bmp svg eps pdf" -- "$cur"; return ;;
        --dump) _hexolan_words -W "codewords grid geometry" -- "$cur"; return ;;
        --batch-format) _hexolan_words -W "csv jsonl" -- "$cur"; return ;;
        --encoder) _hexolan_words -W "rules shortest" -- "$cur"; return ;;
        --escapes) _hexolan_words -W "tilde zint caret" -- "$cur"; return ;;
        --mode) _hexolan_words -W "2 3 4 5 6" -- "$cur"; return ;;
        --rotate) _hexolan_words -W "0 90 180 270" -- "$cur"; return ;;
        --bg) _hexolan_words -W "none" -- "$cur"; return ;;
        --data-file | -o | --output | --settings | --save-settings | --batch)
            _hexolan_words -f -- "$cur"; return ;;
        -d | --data | --zip | --country | --service | --codes | --position | --dpi | --fg | --quiet-zone | \
            --module-mm | --eci | --jobs | --carrier-header) COMPREPLY=(); return ;;
    esac
    _hexolan_words -W "$options" -- "$cur"
}
complete -o filenames -F _hexolan hexolan
