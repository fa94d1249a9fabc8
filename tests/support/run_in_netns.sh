#!/bin/sh
# Runs a test program inside a private network namespace with only loopback up, so that
# nothing a test sends can leave the machine. Tests that open sockets skip themselves
# unless KIV_TEST_NETNS=1 is set here.
if [ "${KIV_TEST_NETNS:-}" = 1 ]; then
    exec "$@"
fi
inner='ip link set lo up || exit 97; KIV_TEST_NETNS=1 exec "$@"'
if unshare -n true 2>/dev/null; then
    exec unshare -n sh -c "$inner" sh "$@"
fi
if unshare -rn true 2>/dev/null; then
    exec unshare -rn sh -c "$inner" sh "$@"
fi
echo "run_in_netns: no private network namespace can be made; socket tests will skip" >&2
exec "$@"
