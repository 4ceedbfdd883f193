#!/usr/bin/env bash
# systemd-analyze verify on the system and the user unit, each run against the built binary and
# the built manual, as they would be installed. Nothing is started: systemd need not be running.
# Usage: verify-units.sh SOURCE_DIR SORVANE_BINARY MAN_DIR
set -euo pipefail
source=$1
binary=$2
man=$3
work=$(mktemp -d /tmp/sorvane-units.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/system" "$work/user" "$work/runtime"
chmod 700 "$work/runtime"
for kind in system user; do
    sed "s|/usr/bin/sorvane|$binary|" "$source/dist/systemd/$kind/sorvane@.service" \
        >"$work/$kind/sorvane@.service"
done
export MANPATH="$man:"
systemd-analyze verify "$work/system/sorvane@.service"
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify "$work/user/sorvane@.service"
# What each unit must hold beyond what verify checks.
for kind in system user; do
    unit="$work/$kind/sorvane@.service"
    for line in Type=notify Restart=on-failure ProtectSystem=strict NoNewPrivileges=yes \
        PrivateTmp=yes PrivateNetwork=yes UMask=0077 RestrictSUIDSGID=no \
        "ExecStart=$binary --headless " 'ExecReload=kill -HUP $MAINPID'; do
        grep -q -F "$line" "$unit" || { echo "FAIL: $kind unit lacks $line" >&2; exit 1; }
    done
done
echo "verify-units: passed" >&2
