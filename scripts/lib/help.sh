# SPDX-License-Identifier: GPL-2.0-or-later
# The scripts' one answer to -h and --help: the opening comment of the script
# (the lines after its licence line up to the first that is no comment, each
# without its '# '), then exit status 0. Sourced before the script does
# anything else:
#   . "$(dirname "$0")/lib/help.sh"; answer_help "$0" "${1:-}"
answer_help() {
    case "$2" in
        -h|--help) sed -n '/SPDX-License-Identifier/,/^[^#]/{/SPDX-License-Identifier/d;/^#/s/^# \{0,1\}//p}' "$1"; exit 0 ;;
    esac
}
