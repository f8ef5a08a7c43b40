-- SPDX-License-Identifier: MIT
-- wrk script: each connection waits PACE_MS milliseconds (the environment's) before each
-- request, so that a run offers a load below the server's throughput and its latencies are
-- those of a server that is not saturated.
local pace = tonumber(os.getenv("PACE_MS") or "0")
function delay()
    return pace
end
