#!/bin/sh
# Runs a command in a network namespace of its own where only loopback is up. Every end-to-end
# test serves its front end on the loopback port compiled into the executable; in namespaces of
# their own, tests can do that side by side.
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' own_network "$@"
