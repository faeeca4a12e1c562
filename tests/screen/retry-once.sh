#!/bin/sh
# Runs the screen tests, and once more if they fail: they drive a real X
# server and play real-time sound through SDL's disk driver, whose timing a
# busy machine can still upset. A second failure is a failure.
"$@" && exit 0
echo "screen tests: failed once; running them again (real display and real-time sound)"
exec "$@"
