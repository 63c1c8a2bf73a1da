# SPDX-License-Identifier: MIT
# bash completion for vorlan-cli

_vorlan_cli() {
    local cur prev words cword
    _init_completion || return

    local commands="info check verify repair create fix-names monitor help c v r"
    local common="-h --help -V --version -q --quiet -v --verbose --json --report -y --yes --memory --remember -m -t -T"

    local command="" word
    for word in "${words[@]:1:cword-1}"; do
        case $word in
            info | check | verify | repair | create | fix-names | monitor | help | c | v | r)
                command=$word
                break
                ;;
        esac
    done
    case $command in
        c) command=create ;;
        v) command=check ;;
        r) command=repair ;;
    esac

    case $prev in
        --memory | -n | --interval | -m | -t | -T | -S | -b | -s | -c | -f | -a)
            return
            ;;
        -r)
            [[ $command == create ]] && return
            ;;
        -o | -B)
            _filedir -d
            return
            ;;
        -N)
            [[ $command == create ]] && _filedir && return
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
        info) options+=" -r -R --recursive" ;;
        check | verify) options+=" -r -R --recursive --scan-extra -p --purge -N -S -B" ;;
        repair) options+=" -r -R --recursive --fix-names --keep-damaged --scan-extra -p --purge -N -S -B" ;;
        create) options+=" --par1 --par2 -a -b --blocks -s -r -c -f -u -l -n -R -B -o -N" ;;
        monitor) options+=" --interval --repair" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == create ]]; then
        _filedir
    else
        # The index file or any volume: .par, .p01 ... .p99, .q00 ... .q99,
        # .par2, and directories, which stand for the sets in them.
        _filedir '@(par|par2|[pq][0-9][0-9])'
    fi
}
complete -F _vorlan_cli vorlan-cli
