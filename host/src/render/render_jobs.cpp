// Render jobs of scene files rendered through the document to PNG files.
#include "host_renderjobs.h"

#include <cerrno>

#include "api_basebitmap.h"
#include "api_basedocument.h"
#include "api_shader.h"
#include "api_videopost.h"
#include "files/file_io.h"
#include "host_stop.h"

namespace host
{
namespace render
{
// Runs the jobs in order against doc and writes each picture as a PNG under outDir. The first stop
// or failure returns Fail, with the job's place, or with the output file for a write error, and
// the remaining jobs are not run. True is returned only when every job wrote its file.
bool RunRenderJobs(const std::string& path, const RenderJobs& jobs, BaseDocument* doc, const std::string& outDir,
                   const JobProgress& progress, Error* error)
{
  for (const RenderJob& job : jobs.jobs)
  {
    if (host::StopRequested())
      return Fail(error, path, job.place, "stopped before this render");
    Frame frame;
    Progress rows;
    // Wraps the caller's callback for each job, so the row counts reach it together with the job
    // they belong to.
    if (progress)
      rows = [&](LONG done, LONG total) { progress(job, done, total); };
    std::string reason;
    if (RenderDocument(job.settings, job.view, doc, frame, rows, &reason) != INITRENDERRESULT_OK)
      return Fail(error, path, job.place, reason);
    if (host::StopRequested())
      return Fail(error, path, job.place, "stopped after this render; its picture was not written");
    std::string file = outDir + "/" + job.output;
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    // Cleared so that a nonzero errno after the save can be reported as the system's reason for
    // the failed write.
    errno = 0;
    bool written = bitmap && FrameToBitmap(frame, job.settings, bitmap) && bitmap->SavePng(file) == IMAGERESULT_OK;
    // Captured before Free, which could change errno.
    int systemReason = errno;
    BaseBitmap::Free(bitmap);
    if (!written)
      return Fail(error, file, "",
                  systemReason ? "cannot be written (" + SystemReason(systemReason) + ")" : "cannot be written");
  }
  return true;
}
} // namespace render
} // namespace host
