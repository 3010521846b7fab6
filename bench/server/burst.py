#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Sends recordings to list servers from several threads, each with a kept
connection, and prints what came back as JSON: the time, the answers by
status, the submissions per second, and (with --answered) the ids the
servers said they stored, one a line, as each answer arrives.

Usage: burst.py --servers URL[,URL...] --count N [--threads T] [--room R]
                [--answered FILE] [--retry-busy] RECORDING...
"""
import argparse
import http.client
import json
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--servers", required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--room", default="bench")
    parser.add_argument("--answered")
    parser.add_argument("--retry-busy", action="store_true", help="send a 503 busy or 429 again")
    parser.add_argument("recordings", nargs="+")
    args = parser.parse_args()

    servers = [urllib.parse.urlsplit(u) for u in args.servers.split(",")]
    bodies = [open(f, "rb").read() for f in args.recordings]
    lock = threading.Lock()
    state = {"next": 0, "statuses": {}, "errors": {}}
    answered = open(args.answered, "a", buffering=1) if args.answered else None

    def take():
        with lock:
            n = state["next"]
            state["next"] += 1
            return n if n < args.count else None

    def count(table, key):
        with lock:
            table[key] = table.get(key, 0) + 1

    def worker(index):
        conns = {}
        while (n := take()) is not None:
            server = servers[(n + index) % len(servers)]
            body = bodies[n % len(bodies)]
            while True:
                conn = conns.get(server.netloc)
                if conn is None:
                    conn = conns[server.netloc] = http.client.HTTPConnection(server.netloc, timeout=60)
                try:
                    conn.request("POST", f"{server.path.rstrip('/')}/api/rooms/{args.room}/results", body,
                                 {"Content-Type": "application/octet-stream"})
                    answer = conn.getresponse()
                    text = answer.read()
                except (OSError, http.client.HTTPException) as error:
                    conn.close()
                    conns.pop(server.netloc, None)
                    count(state["errors"], type(error).__name__)
                    break
                if args.retry_busy and (answer.status == 429 or answer.status == 503 and b'"busy"' in text):
                    # The queue is full: the benchmark keeps it full, a moment later.
                    time.sleep(0.02)
                    continue
                count(state["statuses"], str(answer.status))
                if answer.status == 201 and answered:
                    with lock:
                        answered.write(f"{json.loads(text)['id']}\n")
                break

    start = time.monotonic()
    threads = [threading.Thread(target=worker, args=(i,)) for i in range(args.threads)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - start
    stored = state["statuses"].get("201", 0)
    print(json.dumps({"seconds": round(elapsed, 3), "statuses": state["statuses"], "no_answer": state["errors"],
                      "stored_per_second": round(stored / elapsed, 1) if elapsed else 0}))


if __name__ == "__main__":
    main()
