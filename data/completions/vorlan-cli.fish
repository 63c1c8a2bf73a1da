# SPDX-License-Identifier: MIT
# fish completion for vorlan-cli

set -l commands info check verify repair create fix-names monitor help c v r

complete -c vorlan-cli -f
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a info -d 'Show the generator, set hash, PAR files and data files'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a check -d 'Load the set and check every file'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Another name for check'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show the options of a command'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a repair -d 'Check, repair what is damaged, check again'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a create -d 'Create a new set from files'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a fix-names -d 'Rename misnamed data files and volumes'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a monitor -d 'Watch a download until the set is complete or repairable'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a c -d 'create, as par2cmdline takes it'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a v -d 'check, as par2cmdline takes it'
complete -c vorlan-cli -n "not __fish_seen_subcommand_from $commands" -a r -d 'repair, as par2cmdline takes it'

complete -c vorlan-cli -s h -l help -d 'Show the usage'
complete -c vorlan-cli -s V -l version -d 'Show the version'
complete -c vorlan-cli -s q -l quiet -d 'Print the verdict and errors only (-qq: errors only)'
complete -c vorlan-cli -s v -l verbose -d 'Print each file as its check ends'
complete -c vorlan-cli -l json -d 'Print one JSON document on standard output'
complete -c vorlan-cli -l report -d "Print Vorlan's report on the par2 verbs"
complete -c vorlan-cli -s y -l yes -d 'Answer Yes to every question'
complete -c vorlan-cli -l memory -x -d 'Share of physical memory for buffers (1-100)'
complete -c vorlan-cli -l remember -d 'Use and update the archive state memory'
complete -c vorlan-cli -s m -x -d 'Memory for buffers, in MB'
complete -c vorlan-cli -s t -x -d 'At most N computing threads'
complete -c vorlan-cli -s T -x -d 'At most N files hashed at once'

complete -c vorlan-cli -n '__fish_seen_subcommand_from repair' -l fix-names -d 'Rename misnamed files first'
complete -c vorlan-cli -n '__fish_seen_subcommand_from repair' -l keep-damaged -d 'Keep each replaced damaged file as NAME.1'
complete -c vorlan-cli -n '__fish_seen_subcommand_from info check verify repair v r' -s r -l recursive -d 'Look for sets in subdirectories too'
complete -c vorlan-cli -n '__fish_seen_subcommand_from info check verify repair v r' -s R -d 'Look for sets in subdirectories too'
complete -c vorlan-cli -n '__fish_seen_subcommand_from check verify repair v r' -l scan-extra -d 'Look for blocks in every file of the directory'
complete -c vorlan-cli -n '__fish_seen_subcommand_from check verify repair v r' -s p -l purge -d 'Remove the PAR files once every data file is whole'
complete -c vorlan-cli -n '__fish_seen_subcommand_from check verify repair v r' -s N -d 'Accepted: blocks are found at any offset'
complete -c vorlan-cli -n '__fish_seen_subcommand_from check verify repair v r' -s S -x -d 'Accepted: blocks are found at any offset'
complete -c vorlan-cli -n '__fish_seen_subcommand_from check verify repair v r create c' -s B -x -a '(__fish_complete_directories)' -d 'Base directory of the stored names'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -l par1 -d 'Create a PAR version 1 set'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -l par2 -d 'Create a PAR 2.0 set (the default)'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s a -r -d 'Name of the set'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s b -l blocks -x -d 'Number of data blocks'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s s -x -d 'Block size in bytes'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s r -x -d 'Recovery as a percentage, or kN mN gN bytes'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s c -x -d 'Number of recovery blocks'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s f -x -d 'Number of the first recovery block'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s u -d 'Recovery files of equal sizes'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s l -d 'No recovery file larger than the largest data file'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s n -x -d 'Number of recovery files (volumes with --par1)'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s R -d 'Add the files inside each directory'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s o -x -a '(__fish_complete_directories)' -d 'Output directory'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -s N -r -F -d 'Add a file that is not recoverable'
complete -c vorlan-cli -n '__fish_seen_subcommand_from create c' -F
complete -c vorlan-cli -n '__fish_seen_subcommand_from monitor' -l interval -x -d 'Seconds between looks'
complete -c vorlan-cli -n '__fish_seen_subcommand_from monitor' -l repair -d 'Accept the offer to repair the set'

# The index file or any volume of a set (.par, .p01 ... .p99, .q00 ... .q99,
# .par2), and directories to reach them.
function __vorlan_cli_par_files
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qri '\.(par|par2|[pq][0-9][0-9])$' -- $path
            echo $path
        end
    end
end
complete -c vorlan-cli -n "__fish_seen_subcommand_from info check verify repair fix-names monitor v r" \
    -a '(__vorlan_cli_par_files)'
