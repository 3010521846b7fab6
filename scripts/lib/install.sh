# SPDX-License-Identifier: GPL-2.0-or-later
# Installs Debian packages that are missing, with apt-get: as root directly,
# else through sudo. Sourced by the scripts that need packages:
#   . scripts/lib/install.sh
#   install_missing PACKAGE...     installs those not installed yet
#   install_packages PACKAGE...    installs them all (for a command that
#                                  may come from elsewhere, such as npm)
# TUMBAROK_INSTALL_DRY_RUN=1 prints the apt-get commands instead of running
# them, to see what a script would install.

install_packages() {
    [ $# -gt 0 ] || return 0
    echo "Installing: $*"
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    # env after sudo: sudo drops the caller's environment.
    local run=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
    if [ "${TUMBAROK_INSTALL_DRY_RUN:-0}" = 1 ]; then
        echo "would run: ${run[*]} update -qq"
        echo "would run: ${run[*]} install -y -qq $*"
        return 0
    fi
    "${run[@]}" update -qq
    "${run[@]}" install -y -qq "$@" >/dev/null
}

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    install_packages "${missing[@]}"
}

# Run rather than sourced: the usage above.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    . "$(dirname "$0")/help.sh"
    answer_help "$0" --help
fi
