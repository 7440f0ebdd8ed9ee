#include "shell/event_delivery.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "lib/event_batch.h"
#include "lib/events.h"
#include "shell/page_extension.h"
#include "shell/shell_state.h"
#include "shell/ui_thread.h"

namespace vintral::shell {
namespace {

// One drain hands the page at most this much, so a flood of events leaves the page's input and
// painting room between batches; the rest waits for the next turn. A single larger event still
// goes alone.
constexpr std::size_t kBatchBytes = 2u << 20;
constexpr std::size_t kBatchEvents = 8192;

// The queue's bound. A producer that emits faster than the page takes events is held back at its
// source: an emitter off the UI thread waits while more than this is queued. Producers that pace
// themselves by the `taken` callback (shell output, remote desktop frames) never wait here, and the
// UI thread never does (it is the one that drains). A wait is cut short after kLongestWait, so an
// emitter that holds a lock the UI thread needs cannot stall the window for good.
constexpr std::size_t kQueueLimit = 32u << 20;
constexpr std::chrono::milliseconds kLongestWait{2'000};

// An event waiting for its turn. A large one is written out as a whole batch of its own by the thread
// that emitted it, so the UI thread neither joins nor copies its megabytes.
struct Queued {
  QueuedEvent event;
  std::shared_ptr<const SealedBatch> sealed;  // set: the event travels alone, in this batch
  std::size_t bytes = 0;                      // the payload's size, as counted against the bound
};

std::mutex g_lock;
std::condition_variable g_room;    // told when the queue falls back under its bound
std::size_t g_queued_bytes = 0;    // guarded by g_lock
std::vector<Queued> g_queue;       // guarded by g_lock
std::size_t g_queue_head = 0;      // guarded by g_lock
bool g_drain_scheduled = false;    // guarded by g_lock
bool g_call_in_flight = false;     // guarded by g_lock

// Batches at least this large go through the page extension. Below it both ways measure alike and
// the script call spares the memfd; a flood of small events makes batches of about 300 KB.
constexpr std::size_t kHandOverBytes = 512u << 10;

// Written on the UI thread, read by emitters to decide whether to seal a large event.
std::atomic<bool> g_use_extension = false;

// UI thread only.
std::unordered_map<std::uint64_t, std::string> g_listener_events;
std::vector<EventTaken> g_taken_in_flight;  // told once the batch in flight has run in the page

// Written on the UI thread, read from any thread by page_listens.
std::mutex g_listener_lock;
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
std::unordered_map<std::string, int, NameHash, std::equal_to<>> g_listener_counts;

bool has_listener(std::string_view name) {
  std::lock_guard guard(g_listener_lock);
  return g_listener_counts.find(name) != g_listener_counts.end();
}

void tell_all(std::vector<EventTaken>& taken, bool delivered) {
  std::vector<EventTaken> told;
  told.swap(taken);
  for (auto& callback : told) callback(delivered);
}

gboolean drain(gpointer);

void schedule_drain_locked() {
  if (g_drain_scheduled || g_call_in_flight) return;
  g_drain_scheduled = true;
  g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

void finish_turn(bool delivered) {
  tell_all(g_taken_in_flight, delivered);
  std::lock_guard guard(g_lock);
  g_call_in_flight = false;
  if (g_queue_head < g_queue.size()) schedule_drain_locked();
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  const bool delivered = error == nullptr;
  if (error) g_error_free(error);  // a page that is reloading drops its events
  finish_turn(delivered);
}

// The batch text as a GVariant string without copying it; the variant frees the text.
GVariant* take_as_variant(std::shared_ptr<std::string> text) {
  auto* owner = new std::shared_ptr<std::string>(std::move(text));
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, (*owner)->c_str(), (*owner)->size() + 1, TRUE,
                                 [](gpointer data) { delete static_cast<std::shared_ptr<std::string>*>(data); },
                                 owner);
}

// The batch travels as one string argument and the page parses it with JSON.parse: far cheaper
// for large payloads than a script text the engine has to compile.
void deliver_by_script(WebKitWebView* view, std::shared_ptr<std::string> text) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "batch", take_as_variant(std::move(text)));
  webkit_web_view_call_async_javascript_function(view, "window.__VINTRAL_DELIVER__(batch);", -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                 on_script_done, nullptr);
}

// Large batches go through the page extension in shared memory: the script-call argument would be
// converted on this thread and copied twice on its way into the page.
void deliver_through_extension(WebKitWebView* view, std::shared_ptr<std::string> text) {
  hand_over_batch(view, *text, [text](HandOver outcome) {
    if (outcome == HandOver::done) return finish_turn(true);
    g_use_extension = false;  // nothing in the page's process takes batches: the script call from now on
    WebKitWebView* current = state().view;
    if (current == nullptr) return finish_turn(false);
    deliver_by_script(current, text);
  });
}

// A sealed event whose text already sits in shared memory: the UI thread passes only the descriptor.
void deliver_sealed(WebKitWebView* view, std::shared_ptr<const SealedBatch> sealed) {
  hand_over_sealed(view, sealed, [sealed](HandOver outcome) {
    if (outcome == HandOver::done) return finish_turn(true);
    g_use_extension = false;
    WebKitWebView* current = state().view;
    if (current == nullptr) return finish_turn(false);
    deliver_by_script(current, std::make_shared<std::string>(sealed->read()));
  });
}

struct Batch {
  std::vector<QueuedEvent> events;
  std::shared_ptr<const SealedBatch> sealed;  // set: `events` holds just that event
};

// Takes the next batch and marks a turn as started; nothing while a turn is still running.
Batch take_batch() {
  std::lock_guard guard(g_lock);
  g_drain_scheduled = false;
  Batch batch;
  if (g_call_in_flight) return batch;
  std::size_t bytes = 0;
  while (g_queue_head < g_queue.size() && batch.events.size() < kBatchEvents) {
    Queued& next = g_queue[g_queue_head];
    if (!batch.events.empty() && (next.sealed || bytes + next.bytes > kBatchBytes)) break;
    bytes += next.bytes;
    batch.sealed = std::move(next.sealed);
    batch.events.push_back(std::move(next.event));
    ++g_queue_head;
    if (batch.sealed) break;
  }
  if (g_queue_head == g_queue.size()) {
    g_queue.clear();
    g_queue_head = 0;
  }
  g_queued_bytes -= bytes;
  if (g_queued_bytes <= kQueueLimit) g_room.notify_all();
  g_call_in_flight = !batch.events.empty();
  return batch;
}

gboolean drain(gpointer) {
  Batch taken = take_batch();
  std::vector<QueuedEvent>& batch = taken.events;
  if (batch.empty()) return G_SOURCE_REMOVE;
  WebKitWebView* view = state().view;
  // Decide once per event whether it goes into the page, so the text and the callbacks agree.
  std::vector<EventTaken> dropped;
  for (auto& event : batch) {
    const bool sent = view != nullptr && has_listener(event.name);
    if (!sent) {
      if (event.taken) dropped.push_back(std::move(event.taken));
      event.name.clear();  // no listener answers to an empty name
    } else if (event.taken) {
      g_taken_in_flight.push_back(std::move(event.taken));
    }
  }
  tell_all(dropped, false);
  if (taken.sealed) {
    if (batch.front().name.empty() || view == nullptr) {
      finish_turn(false);
    } else if (g_use_extension) {
      deliver_sealed(view, std::move(taken.sealed));
    } else {
      deliver_by_script(view, std::make_shared<std::string>(taken.sealed->read()));
    }
    return G_SOURCE_REMOVE;
  }
  auto text = std::make_shared<std::string>(
      event_batch_json(batch, [](const std::string& name) { return !name.empty(); }));
  if (view == nullptr || text->size() == 2) {
    finish_turn(false);
    return G_SOURCE_REMOVE;
  }
  if (g_use_extension && text->size() >= kHandOverBytes) {
    deliver_through_extension(view, std::move(text));
  } else {
    deliver_by_script(view, std::move(text));
  }
  return G_SOURCE_REMOVE;
}

void enqueue(std::string name, std::string payload_json, EventTaken taken) {
  const bool may_wait = !taken && !on_ui_thread();
  const std::size_t size = payload_json.size();
  // Written out here, off the UI thread, and the payload let go at once.
  std::shared_ptr<const SealedBatch> sealed;
  if (size >= kHandOverBytes && g_use_extension && !on_ui_thread()) {
    const BatchFrame frame = single_event_batch_frame(name);
    auto batch = std::make_shared<SealedBatch>(SealedBatch::seal({frame.head, payload_json, frame.tail}));
    if (batch->valid()) {
      sealed = std::move(batch);
      std::string().swap(payload_json);
    }
  }
  std::unique_lock guard(g_lock);
  if (may_wait && g_queued_bytes > kQueueLimit) {
    g_room.wait_for(guard, kLongestWait, [] { return g_queued_bytes <= kQueueLimit; });
  }
  g_queued_bytes += size;
  g_queue.push_back({{std::move(name), std::move(payload_json), std::move(taken)}, std::move(sealed), size});
  schedule_drain_locked();
}

}  // namespace

void install_event_delivery(WebKitWebContext* context) {
  g_use_extension = load_page_extension(context);
  set_event_sink(TrackedEventSink(enqueue));
  set_listener_probe(has_listener);
}
void remove_event_delivery() {
  set_event_sink(nullptr);
  set_listener_probe(nullptr);
}

void add_listener(std::uint64_t id, const std::string& event) {
  remove_listener(id);
  g_listener_events.emplace(id, event);
  std::lock_guard guard(g_listener_lock);
  ++g_listener_counts[event];
}

void remove_listener(std::uint64_t id) {
  auto it = g_listener_events.find(id);
  if (it == g_listener_events.end()) return;
  {
    std::lock_guard guard(g_listener_lock);
    auto count = g_listener_counts.find(it->second);
    if (count != g_listener_counts.end() && --count->second <= 0) g_listener_counts.erase(count);
  }
  g_listener_events.erase(it);
}

void forget_listeners() {
  g_listener_events.clear();
  std::lock_guard guard(g_listener_lock);
  g_listener_counts.clear();
}

}  // namespace vintral::shell
