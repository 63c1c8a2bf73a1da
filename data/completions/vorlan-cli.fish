# SPDX-License-Identifier: MIT
# fish completion for vorlan-cli

set -l commands info check verify repair create fix-names monitor help

complete -c vorlan-cli -f
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'Show the generator, set hash, PAR files and data files'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a check -d 'Load the set and check every file'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Another name for check'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show the options of a command'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a repair -d 'Check, repair what is damaged, check again'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a create -d 'Create a new set from files'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a fix-names -d 'Rename misnamed data files and volumes'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a monitor -d 'Watch a download until the set is complete or repairable'

complete -c vorlan-cli -s h -l help -d 'Show the usage'
complete -c vorlan-cli -l version -d 'Show the version'
complete -c vorlan-cli -s q -l quiet -d 'Print errors only; no progress bar'
complete -c vorlan-cli -s v -l verbose -d 'Print each file as its check ends'
complete -c vorlan-cli -l json -d 'Print one JSON document on standard output'
complete -c vorlan-cli -s y -l yes -d 'Answer Yes to every question'
complete -c vorlan-cli -l memory -x -d 'Share of physical memory for buffers (1-100)'
complete -c vorlan-cli -l remember -d 'Use and update the archive state memory'

complete -c vorlan-cli -n '__fish_seen_subcommand_from repair' -l fix-names -d 'Rename misnamed files first'
complete -c vorlan-cli -n '__fish_seen_subcommand_from repair' -l keep-damaged -d 'Keep each replaced damaged file as NAME.1'
complete -c vorlan-cli -n '__fish_seen_subcommand_from info check verify repair' -s r -l recursive -d 'Look for sets in subdirectories too'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -s n -x -d 'Number of recovery volumes'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -s r -x -d 'Volumes as a percentage of the recoverable files'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -s o -x -a '(__fish_complete_directories)' -d 'Output directory'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -s b -x -d 'Base name of the PAR files'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -s N -r -F -d 'Add a file that is not recoverable'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create' -F
complete -c vorlan-cli -n '__fish_seen_subcommand_from monitor' -l interval -x -d 'Seconds between looks'
complete -c vorlan-cli -n '__fish_seen_subcommand_from monitor' -l repair -d 'Accept the offer to repair the set'

# The index file or any volume of a set (.par, .p01 ... .p99, .q00 ... .q99),
# and directories to reach them.
function __vorlan_cli_par_files
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qri '\.(par|[pq][0-9][0-9])$' -- $path
            echo $path
        end
    end
end
complete -c vorlan-cli -n "__fish_seen_subcommand_from info check verify repair fix-names monitor" \
    -a '(__vorlan_cli_par_files)'
