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
lock=/tmp/velmor-apt.lock
# shellcheck disable=SC2086
if command -v flock >/dev/null 2>&1; then
    flock "$lock" $SUDO apt-get update -q
    flock "$lock" $SUDO apt-get install -y -q --no-install-recommends $missing
else
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi
