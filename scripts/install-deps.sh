#!/bin/sh
# Installs the Debian packages the build needs (and any named as arguments), only those that
# dpkg does not already have.
set -e
missing=""
for pkg in cmake ninja-build g++ make libgtest-dev zlib1g-dev clang-format "$@"; do
    if ! dpkg -s "$pkg" >/dev/null 2>&1; then
        missing="$missing $pkg"
    fi
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# One installer at a time: concurrent builds share the package database lock.
serial=""
command -v flock >/dev/null 2>&1 && serial="flock /tmp/velmor-apt.lock"
# An apt or dpkg of someone else's that holds the package database is waited for, up to ten
# minutes, instead of failing at once. That timeout does not cover the lock of the package lists
# that apt-get update takes: while another apt holds that one, the update is tried again every 5
# seconds, for as long; its messages are read in English for that.
waitLock="-o DPkg::Lock::Timeout=600"
update()
{
    tries=0
    while :; do
        status=0
        # shellcheck disable=SC2086
        errors="$(
            { $serial $SUDO env LC_ALL=C apt-get $waitLock update -q 2>&1 >&3 3>&-; } 3>&1
        )" || status=$?
        [ -z "$errors" ] || printf '%s\n' "$errors" >&2
        case "$status:$errors" in
        0:*) return 0 ;;
        *"Could not get lock"*) ;;
        *) return "$status" ;;
        esac
        tries=$((tries + 1))
        [ "$tries" -lt 120 ] || return "$status"
        echo "install-deps.sh: another apt holds the package lists; trying again in 5 seconds" >&2
        sleep 5
    done
}
update
# shellcheck disable=SC2086
$serial $SUDO apt-get $waitLock install -y -q --no-install-recommends $missing
