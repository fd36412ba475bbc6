# bash completion for rivex, rivex-vga, rivex-shot and rivex-check: their options, and the
# folders, ZIP archives and files they read.

_rivex_files() {
  # $1: a pattern of the files wanted besides folders ("" for folders only).
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ -n $1 ]]; then
    COMPREPLY+=($(compgen -f -X "!$1" -- "$cur"))
  fi
  COMPREPLY+=($(compgen -d -- "$cur"))
}

# The options in $1 where the word starts with -, else folders and the files of pattern $2.
_rivex_options_or_files() {
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
  else
    _rivex_files "$2"
  fi
}

_rivex() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  case $1 in
    rivex) _rivex_options_or_files '--help -h --version --' '*.@(zip|ZIP)' ;;
    rivex-vga)
      if [[ $prev == --scale ]]; then
        COMPREPLY=($(compgen -W '1 2 3 4' -- "$cur"))
      else
        _rivex_options_or_files '--scale --help -h --' '*.@(zip|ZIP)'
      fi ;;
    rivex-check)
      _rivex_options_or_files '--json --help -h --version --' \
        '@(zyran|ZYRAN)?(_c|_C).0[0-9][0-9]' ;;
    rivex-shot)
      case $prev in
        --dir) _rivex_files ''; return ;;
        --png) _rivex_files '*.png'; return ;;
        --text | --ansi) _rivex_files '*'; return ;;
        --draw) _rivex_files '*.@(ans|ANS)'; return ;;
        --keys)
          COMPREPLY=($(compgen -W 'Up Down PgUp PgDn Home End Enter Esc' -- "$cur"))
          return ;;
        --scale) COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur")); return ;;
        --after) return ;;
      esac
      COMPREPLY=($(compgen -W '--dir --keys --at-end --every-frame --after --scale
        --aspect --png --text --ansi --draw --help -h' -- "$cur")) ;;
  esac
}

complete -F _rivex rivex rivex-vga rivex-shot rivex-check
