#!/usr/bin/env bash
# Eclipse Tahu's sparkplug-payload from the npm registry, the second decoder of the Sparkplug
# tests, installed once into a cache folder outside the clone (its scripts not run) and reused
# while the version is the same; marked done only once installed, so an install stopped half
# way is redone. One install at a time: a second call waits for the first. Prints the folder
# that holds node_modules on its last line.
set -euo pipefail
version=1.0.3
cache=${ALARM_NPM_CACHE:-/var/cache/alarm-decoder}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/alarm-decoder
    mkdir -p "$cache"
fi
prefix=$cache/npm-sparkplug-payload-$version
if [ ! -f "$prefix/.complete" ]; then
    exec 9>"$cache/npm-sparkplug-payload.lock"
    flock 9
    if [ ! -f "$prefix/.complete" ]; then
        rm -rf "$prefix"
        mkdir -p "$prefix"
        npm install --prefix "$prefix" --cache "$cache/npm-cache" --ignore-scripts --no-audit \
            --no-fund --loglevel=error "sparkplug-payload@$version" >&2
        touch "$prefix/.complete"
    fi
fi
echo "$prefix"
