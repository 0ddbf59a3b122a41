#include "core/text/Parallel.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Parallel {

namespace {

// Shared with the helpers, which may come after the call has returned and then find
// nothing left to do.
struct Job {
  qsizetype n = 0;
  qsizetype batch = 1;
  const std::function<void(qsizetype)>* fn = nullptr;  // used only while indices are left
  std::function<void(qsizetype)> own;                  // fn, for work nobody waits for
  bool once = false;                                   // each helper makes one call at most
  std::atomic<qsizetype> next{0};
  qsizetype wanted = 0;  // helpers still to come; under the helpers' lock
  std::mutex lock;
  std::condition_variable finished;
  qsizetype done = 0;
};

void work(Job& job) {
  qsizetype mine = 0;
  for (qsizetype from = job.next.fetch_add(job.batch); from < job.n;
       from = job.next.fetch_add(job.batch)) {
    const qsizetype to = std::min(job.n, from + job.batch);
    for (qsizetype i = from; i < to; ++i) (*job.fn)(i);
    mine += to - from;
    if (job.once) break;
  }
  if (mine == 0) return;
  const std::lock_guard<std::mutex> guard(job.lock);
  job.done += mine;
  if (job.done == job.n) job.finished.notify_all();
}

// The helper threads, which outlive every call. Their lock is held only to hand out work,
// never while a thread is being created: a call finds out at once whether a thread is idle,
// and does its work alone when none is (Qt's pool creates threads under the lock it takes
// to hand out work, so a call could wait there for a thread it did not need). Never
// destroyed, as threads may still wait on it while the program ends.
struct Helpers {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Job>> jobs;  // calls that want helpers still
  qsizetype idle = 0;                     // threads waiting for a job
  qsizetype started = 0;                  // threads made or being made
  bool starting = false;                  // a thread is making the missing ones
};

Helpers& helpers() {
  static Helpers* const h = new Helpers;
  return *h;
}

// Under the lock: wakes up to two idle threads for the first job that wants helpers, so
// that the threads come in rounds, each woken one waking the next two, while the caller
// works.
void wakeSome(Helpers& h) {
  if (h.jobs.empty()) return;
  const qsizetype count = std::min({h.idle, h.jobs.front()->wanted, qsizetype(2)});
  for (qsizetype k = 0; k < count; ++k) h.wake.notify_one();
}

void helperLoop() {
  Helpers& h = helpers();
  std::unique_lock<std::mutex> guard(h.lock);
  for (;;) {
    ++h.idle;
    h.wake.wait(guard, [&] { return !h.jobs.empty(); });
    --h.idle;
    const std::shared_ptr<Job> job = h.jobs.front();
    if (--job->wanted <= 0 || job->next.load(std::memory_order_relaxed) >= job->n)
      h.jobs.pop_front();
    wakeSome(h);
    guard.unlock();
    work(*job);
    guard.lock();
  }
}

// The most helpers of one call: the caller works too, and a thread more than the cores
// has them take turns, each turn costing a switch and cold caches.
qsizetype mostHelpers() {
  const QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool) return 0;
  return std::max(qsizetype(0), std::min(qsizetype(pool->maxThreadCount()),
                                         qsizetype(QThread::idealThreadCount()) - 1));
}

std::atomic<void (*)()> beforeThreadStart{nullptr};

// A thread that cannot be made is done without: the calls do their work themselves.
bool makeThread(void (*run)()) {
  try {
    std::thread(run).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void makeMissing();

// Creating a thread takes its creator a good part of a millisecond on some machines: the
// caller creates one, which creates the others before it helps.
void startMissing() {
  Helpers& h = helpers();
  const qsizetype most = mostHelpers();
  {
    const std::lock_guard<std::mutex> guard(h.lock);
    if (h.starting || h.started >= most) return;
    h.starting = true;
    ++h.started;
  }
  if (!makeThread(makeMissing)) {
    const std::lock_guard<std::mutex> guard(h.lock);
    --h.started;
    h.starting = false;
  }
}

// Run by the first thread made: makes the others, then helps.
void makeMissing() {
  Helpers& h = helpers();
  for (;;) {
    if (const auto call = beforeThreadStart.load()) call();
    const qsizetype most = mostHelpers();
    {
      const std::lock_guard<std::mutex> guard(h.lock);
      if (h.started >= most) break;
      ++h.started;
    }
    if (!makeThread(helperLoop)) {
      const std::lock_guard<std::mutex> guard(h.lock);
      --h.started;
      break;
    }
  }
  {
    const std::lock_guard<std::mutex> guard(h.lock);
    h.starting = false;
  }
  helperLoop();
}

// Hands a job to the helpers: idle ones are woken; busy ones, and threads still being made,
// take it when they come, if work is left then. The missing helpers, up to `most`, are
// made.
void hand(const std::shared_ptr<Job>& job, qsizetype most) {
  Helpers& h = helpers();
  bool missing = false;
  {
    const std::lock_guard<std::mutex> guard(h.lock);
    missing = h.started < most;
    h.jobs.push_back(job);
    wakeSome(h);
  }
  if (missing) startMissing();
}

}  // namespace

void startThreads() { startMissing(); }

void setBeforeThreadStartForTesting(void (*call)()) { beforeThreadStart.store(call); }

void forEach(qsizetype n, const std::function<void(qsizetype)>& fn, qsizetype batch) {
  if (n <= 0) return;
  batch = std::max(batch, qsizetype(1));
  const qsizetype batches = (n + batch - 1) / batch;
  // The helpers are left alone while the application object is being destroyed (the
  // pool's limit is gone then): work still running, a build waited for at quit, finishes
  // on its own thread.
  const qsizetype most = mostHelpers();
  const qsizetype wanted = std::min(most, batches - 1);
  if (wanted <= 0) {
    for (qsizetype i = 0; i < n; ++i) fn(i);
    return;
  }
  Helpers& h = helpers();
  const auto job = std::make_shared<Job>();
  job->n = n;
  job->batch = batch;
  job->fn = &fn;
  job->wanted = wanted;
  hand(job, most);
  work(*job);
  {
    // Every index is taken: a helper that comes now would find nothing.
    const std::lock_guard<std::mutex> guard(h.lock);
    const auto it = std::find(h.jobs.begin(), h.jobs.end(), job);
    if (it != h.jobs.end()) h.jobs.erase(it);
  }
  std::unique_lock<std::mutex> guard(job->lock);
  job->finished.wait(guard, [&] { return job->done == job->n; });
}

qsizetype lend(qsizetype count, std::function<void()> task) {
  const qsizetype most = mostHelpers();
  const qsizetype calls = std::min(count, most);
  if (calls <= 0) return 0;
  const auto job = std::make_shared<Job>();
  job->n = calls;
  job->own = [task = std::move(task)](qsizetype) { task(); };
  job->fn = &job->own;
  job->once = true;
  job->wanted = calls;
  hand(job, most);
  return calls;
}

}  // namespace Parallel
