#!/bin/sh
# Prints the SupervisorPassword line for velqapp.ini ([Main]) that holds a salted digest of
# the password instead of the password: sha256 over salt + the password in upper case (the
# supervisor password is compared without regard to case).
set -eu
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 PASSWORD" >&2
    exit 2
fi
salt=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
upper=$(printf '%s' "$1" | tr 'a-z' 'A-Z')
digest=$(printf '%s%s' "$salt" "$upper" | sha256sum | cut -d' ' -f1)
echo "SupervisorPassword=sha256:$salt:$digest"
