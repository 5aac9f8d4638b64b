#!/usr/bin/env bash
# Installs Node-RED 4 and node-red-contrib-modbus from the npm registry into FOLDER (outside
# the clone; default /var/cache/alarm-decoder/npm-node-red-4), for bench/node_red_load.py.
# node-red-contrib-modbus names its Modbus library by a tarball on its vendor's own host;
# where that cannot be reached the same library comes from npm (modbus-serial) by an
# override under the name the nodes require.
set -euo pipefail
folder=${1:-/var/cache/alarm-decoder/npm-node-red-4}
mkdir -p "$folder"
cat >"$folder/package.json" <<'JSON'
{
  "name": "alarm-decoder-bench-node-red",
  "private": true,
  "dependencies": {
    "node-red": "^4",
    "node-red-contrib-modbus": "5.60.2"
  },
  "overrides": {
    "@openp4nr/modbus-serial": "npm:modbus-serial@8.0.25"
  }
}
JSON
cd "$folder"
npm install --no-audit --no-fund --cache "$folder/.npm"
