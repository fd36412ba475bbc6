# fish completion for rivex, rivex-vga, rivex-shot and rivex-check: their options, and the
# folders, ZIP archives and files they read.

function __rivex_folders_and_archives
    set -l token (commandline -ct)
    __fish_complete_directories $token ''
    for archive in $token*.{zip,ZIP}
        echo $archive
    end
end

complete -c rivex -f -a '(__rivex_folders_and_archives)'
complete -c rivex -s h -l help -d 'Print the usage and the keys'
complete -c rivex -l version -d 'Print the version'

complete -c rivex-vga -f -a '(__rivex_folders_and_archives)'
complete -c rivex-vga -l scale -x -a '1 2 3 4' -d 'The window at N times 720x540'
complete -c rivex-vga -s h -l help -d 'Print the usage and the keys'

complete -c rivex-check -F
complete -c rivex-check -l json -d 'The findings as JSON Lines'
complete -c rivex-check -s h -l help -d 'Print the usage'
complete -c rivex-check -l version -d 'Print the version'

complete -c rivex-shot -f
complete -c rivex-shot -l dir -x -a '(__fish_complete_directories)' -d 'The magazine folder'
complete -c rivex-shot -l keys -x -a 'Up Down PgUp PgDn Home End Enter Esc' -d 'Keys to type'
complete -c rivex-shot -l at-end -d 'The screen the program leaves'
complete -c rivex-shot -l every-frame -d 'Every frame that shows something new'
complete -c rivex-shot -l after -x -d 'The screen MS milliseconds after the last key'
complete -c rivex-shot -l scale -x -a '1 2 3 4 5 6 7 8' -d 'The picture N times as large'
complete -c rivex-shot -l aspect -d 'The shape of the 4:3 screen'
complete -c rivex-shot -l png -r -F -d 'Write a PNG picture'
complete -c rivex-shot -l text -r -F -d 'Write the rows in UTF-8'
complete -c rivex-shot -l ansi -r -F -d 'Write the rows in truecolor'
complete -c rivex-shot -l draw -r -F -d 'Draw an ANSI file instead'
complete -c rivex-shot -s h -l help -d 'Print the usage'
