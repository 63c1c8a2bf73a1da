# SPDX-License-Identifier: MIT
# bash completion for vorlan-cli

_vorlan_cli() {
    local cur prev words cword
    _init_completion || return

    local commands="info check verify repair create fix-names monitor help"
    local common="-h --help --version -q --quiet -v --verbose --json -y --yes --memory --remember"

    local command="" word
    for word in "${words[@]:1:cword-1}"; do
        case $word in
            info | check | verify | repair | create | fix-names | monitor | help)
                command=$word
                break
                ;;
        esac
    done

    case $prev in
        --memory | -n | --interval)
            return
            ;;
        -r)
            [[ $command == create ]] && return
            ;;
        -o)
            _filedir -d
            return
            ;;
        -b)
            return
            ;;
        -N)
            _filedir
            return
            ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$common" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $command == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local options=$common
    case $command in
        info | check | verify) options+=" -r --recursive" ;;
        repair) options+=" -r --recursive --fix-names --keep-damaged" ;;
        create) options+=" -n -r -o -b -N" ;;
        monitor) options+=" --interval --repair" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == create ]]; then
        _filedir
    else
        # The index file or any volume: .par, .p01 ... .p99, .q00 ... .q99,
        # and directories, which stand for the sets in them.
        _filedir '@(par|[pq][0-9][0-9])'
    fi
}
complete -F _vorlan_cli vorlan-cli
