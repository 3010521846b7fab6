-- SPDX-License-Identifier: GPL-2.0-or-later
-- wrk posts one recording (TMB_RECORDING) over and over, and says in one
-- JSON line how many came back stored.
local file = assert(io.open(os.getenv("TMB_RECORDING"), "rb"))
wrk.method = "POST"
wrk.body = file:read("*a")
file:close()
wrk.headers["Content-Type"] = "application/octet-stream"

function done(summary, latency, requests)
  local e = summary.errors
  local failed = e.status + e.connect + e.read + e.write + e.timeout
  io.write(string.format('{"requests": %d, "seconds": %.3f, "refused_or_failed": %d, "stored_per_second": %.1f, "p50_ms": %.2f, "p99_ms": %.2f}\n',
    summary.requests, summary.duration / 1e6, failed, (summary.requests - failed) / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
