#pragma once
// The soak run spread over processes: N copies of the soak program each play
// their own sequence of levels (their own seed and data folder, every check of
// soak_run.h in each), and their checks and figures are merged into one
// result. The game speed of the merged result is the aggregate: game seconds
// of all jobs per wall-clock second of the whole run.

#include <string>

#include "tools/soak/soak_run.h"

namespace soak {

struct JobsSettings {
    int jobs = 1;  // [Limit: >= 1] processes; no more are started than there are levels
    // The program each job runs: a soak program that takes --jobs 1, --levels,
    // --seed, --data-dir, --hub-every, --attempt-seconds, --quiet, --result FILE
    // and --no-memory-check.
    std::string program;
};

// Job j plays settings.levels / jobs levels (the first levels % jobs jobs one
// more) with seed settings.seed + j, in the data folder settings.dataDir/job-j
// (or a fresh temporary folder, removed afterwards). onAttempt is not called.
// The merged record sums the jobs' counters (the level: the furthest); each
// job's own record was checked against its reports in the job.
SoakResult RunSoakJobs(const SoakSettings& settings, const JobsSettings& jobs);

// Writes the result as one JSON object, as a job hands it to the run that
// started it; false when the file cannot be written.
bool WriteResult(const SoakResult& result, const std::string& path);

}  // namespace soak
