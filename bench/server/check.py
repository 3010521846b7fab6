#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Looks up results on a list server over one kept connection and prints
JSON: of the ids in ANSWERED (one a line), how many answer with their result
and their recording; with --scan N, of every id from 1 to N, how many are
whole (result and recording), absent (404 both) or half-stored.

Usage: check.py URL ANSWERED [--scan N]
"""
import argparse
import http.client
import json
import urllib.parse


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("url")
    parser.add_argument("answered")
    parser.add_argument("--scan", type=int, default=0)
    args = parser.parse_args()
    server = urllib.parse.urlsplit(args.url)
    conn = http.client.HTTPConnection(server.netloc, timeout=30)

    def status(path):
        conn.request("GET", path)
        answer = conn.getresponse()
        body = answer.read()
        return answer.status, body

    def look(n):
        result, _ = status(f"/api/results/{n}")
        recording, body = status(f"/api/results/{n}/recording")
        if result == 200 and recording == 200 and body:
            return "whole"
        if result == 404 and recording == 404:
            return "absent"
        return f"half ({result}, {recording})"

    ids = [int(line) for line in open(args.answered) if line.strip()]
    report = {"answered": len(ids), "answered_missing": [n for n in ids if look(n) != "whole"]}
    if args.scan:
        seen = {}
        for n in range(1, args.scan + 1):
            kind = look(n)
            seen[kind] = seen.get(kind, 0) + 1
        report["scan"] = seen
    print(json.dumps(report))


if __name__ == "__main__":
    main()
