#include "core/text/Parallel.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Parallel {

namespace {

// Shared with the pool's tasks, which may start after the call has returned and then find
// nothing left to do.
struct Job {
  qsizetype n = 0;
  qsizetype batch = 1;
  const std::function<void(qsizetype)>* fn = nullptr;  // used only while indices are left
  std::atomic<qsizetype> next{0};
  std::atomic<qsizetype> helpersToStart{0};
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
  }
  if (mine == 0) return;
  const std::lock_guard<std::mutex> guard(job.lock);
  job.done += mine;
  if (job.done == job.n) job.finished.notify_all();
}

// The pool's threads that have helped so far: most likely still there, idle, so that
// calling them in costs the caller a wake-up each.
std::atomic<qsizetype> threadsSeen{0};

void countThisThread() {
  thread_local bool seen = false;
  if (!seen) {
    seen = true;
    threadsSeen.fetch_add(1, std::memory_order_relaxed);
  }
}

// The caller calls in as many helpers as threads were seen, at least one, and each helper,
// as it starts, up to two more before it works: a thread that the pool must first create
// takes a good part of a millisecond on some machines, and so new threads come in rounds
// while the caller works.
void startHelpers(const std::shared_ptr<Job>& job, qsizetype count) {
  for (qsizetype k = 0; k < count; ++k) {
    if (job->helpersToStart.fetch_sub(1) <= 0) return;
    if (job->next.load() >= job->n) return;  // nothing left for another helper
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return;
    pool->start([job] {
      countThisThread();
      startHelpers(job, 2);
      work(*job);
    });
  }
}

// The most pool threads that help one call: the caller works too, and a thread more than
// the cores has them take turns, each turn costing a switch and cold caches.
qsizetype mostHelpers(const QThreadPool& pool) {
  return std::min(qsizetype(pool.maxThreadCount()), qsizetype(QThread::idealThreadCount()) - 1);
}

}  // namespace

void startThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || threadsSeen.load(std::memory_order_relaxed) >= mostHelpers(*pool)) return;
  // Creating a thread takes the creator a good part of a millisecond: one thread is
  // started here, and it starts the others.
  pool->start([pool] {
    countThisThread();
    const qsizetype missing = mostHelpers(*pool) - threadsSeen.load(std::memory_order_relaxed);
    for (qsizetype k = 0; k < missing; ++k) pool->start(countThisThread);
  });
}

void forEach(qsizetype n, const std::function<void(qsizetype)>& fn, qsizetype batch) {
  if (n <= 0) return;
  batch = std::max(batch, qsizetype(1));
  const qsizetype batches = (n + batch - 1) / batch;
  // The shared pool is gone while the application object is being destroyed; work still
  // running then (a build waited for at quit) finishes on its own thread.
  QThreadPool* pool = QThreadPool::globalInstance();
  const qsizetype helpers =
      pool ? std::min(mostHelpers(*pool), batches - 1) : qsizetype(0);
  if (helpers <= 0) {
    for (qsizetype i = 0; i < n; ++i) fn(i);
    return;
  }
  const auto job = std::make_shared<Job>();
  job->n = n;
  job->batch = batch;
  job->fn = &fn;
  job->helpersToStart = helpers;
  startHelpers(job, std::max(qsizetype(1), threadsSeen.load(std::memory_order_relaxed)));
  work(*job);
  std::unique_lock<std::mutex> guard(job->lock);
  job->finished.wait(guard, [&] { return job->done == job->n; });
}

}  // namespace Parallel
