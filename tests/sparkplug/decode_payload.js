// Eclipse Tahu's sparkplug-payload as a second decoder: each line of standard input a payload in
// base64, each line of standard output its decoding as JSON, 64-bit numbers as decimal text.
"use strict";
const readline = require("readline");
const sparkplug = require("sparkplug-payload").get("spBv1.0");

function plain(key, value) {
    if (value !== null && typeof value === "object" && typeof value.toNumber === "function" &&
        typeof value.high === "number")
        return value.toString();
    if (typeof value === "bigint")
        return value.toString();
    return value;
}

const lines = readline.createInterface({input: process.stdin});
lines.on("line", (line) => {
    const decoded = sparkplug.decodePayload(Buffer.from(line, "base64"));
    process.stdout.write(JSON.stringify(decoded, plain) + "\n");
});
