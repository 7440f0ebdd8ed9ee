/*
 * Connects the page's rdp_ commands to the stack's entry points. A body copies its arguments into
 * plain values, looks up the stack through `find_module` and resolves with either the stack's
 * result or the reason there is none. Connect and disconnect also maintain a shared set of ids,
 * which the page reset handler empties to disconnect sessions whose page has gone.
 */
#include "rdp/register_rdp_commands.h"

#include <mutex>
#include <set>

#include "lib/command_args.h"
#include "lib/dispatcher.h"
#include "lib/page_reset.h"
#include "rdp/input_events.h"
#include "rdp/rdp_module.h"

namespace vintral::rdp {
namespace {

// Runs `use` with the stack, or answers why there is none.
template <typename Use>
void with_stack(RdpModuleLookup (*find_module)(), const Resolver& resolve, Use use) {
  const RdpModuleLookup found = find_module();
  if (const auto* reason = std::get_if<std::string>(&found)) return resolve(CommandResult::failure(*reason));
  // `use` runs before this returns, so the command bodies can capture their locals by reference.
  use(*std::get<const RdpModule*>(found));
}

// Ids the page has connected and not yet disconnected: a replaced page leaves them without a view.
std::mutex g_page_ids_lock;
std::set<std::string> g_page_ids;

// Repeats are harmless: connecting an id twice keeps one entry, and erasing an unknown id does
// nothing.
void remember_page_id(const std::string& id, bool live) {
  std::lock_guard guard(g_page_ids_lock);
  if (live) g_page_ids.insert(id);
  else g_page_ids.erase(id);
}

void disconnect_page_sessions(RdpModuleLookup (*find_module)()) {
  std::set<std::string> ids;
  {
    // Taking the whole set in one swap leaves the lock free during the disconnect calls, and an id
    // added meanwhile waits for the next reset.
    std::lock_guard guard(g_page_ids_lock);
    ids.swap(g_page_ids);
  }
  // Without ids the lookup is skipped, so a page reset alone does not load the stack.
  if (ids.empty()) return;
  const RdpModuleLookup found = find_module();
  if (const auto* const* stack = std::get_if<const RdpModule*>(&found)) {
    for (const auto& id : ids) (*stack)->disconnect(id);
  }
}

}  // namespace

void register_rdp_commands(RdpModuleLookup (*find_module)()) {
  add_page_reset_handler([find_module] { disconnect_page_sessions(find_module); });
  set_record_decoder(ArgType::KeyEvent, check_key_event);
  set_record_decoder(ArgType::MouseEvent, check_mouse_event);

  bind_async_command("rdp_connect", [find_module](CommandArgs args, Resolver resolve) {
    ConnectRequest request;
    request.id = args.text("id");
    request.host = args.text("host");
    request.port = args.u16("port");
    request.username = args.text("username");
    request.password = args.take_text("password");
    request.domain = args.optional_text("domain");
    request.width = args.u16("width");
    request.height = args.u16("height");
    request.color_depth = args.u32("colorDepth");
    request.lossy = args.boolean("lossy");
    request.visual_effects = args.boolean("visualEffects");
    request.audio = args.boolean("audio");
    // Recorded before the connect, which blocks: a page reset in the meantime already finds the
    // id. A failed connect leaves it in the set until a disconnect or reset.
    remember_page_id(request.id, true);
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.connect(std::move(request))); });
  });

  bind_async_command("rdp_is_connected", [find_module](CommandArgs args, Resolver resolve) {
    const std::string id = args.text("id");
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(CommandResult::success(stack.is_connected(id))); });
  });

  bind_async_command("rdp_send_key", [find_module](CommandArgs args, Resolver resolve) {
    // Decoded before the stack is looked up; `std::get` below throws if the result holds something
    // other than a KeyEvent.
    auto key = decode_key_event(args.record("event"));
    const std::string id = args.text("id");
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.send(id, std::get<KeyEvent>(key))); });
  });

  bind_async_command("rdp_send_mouse", [find_module](CommandArgs args, Resolver resolve) {
    auto mouse = decode_mouse_event(args.record("event"));
    const std::string id = args.text("id");
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.send(id, std::get<MouseEvent>(mouse))); });
  });

  bind_async_command("rdp_resize", [find_module](CommandArgs args, Resolver resolve) {
    const std::string id = args.text("id");
    const ResizeRequest size{args.u16("width"), args.u16("height")};
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.send(id, size)); });
  });

  bind_async_command("rdp_request_redraw", [find_module](CommandArgs args, Resolver resolve) {
    const std::string id = args.text("id");
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.request_redraw(id)); });
  });

  bind_async_command("rdp_disconnect", [find_module](CommandArgs args, Resolver resolve) {
    const std::string id = args.text("id");
    // Forgotten before the lookup, so the id leaves the set even when the stack is unavailable.
    remember_page_id(id, false);
    with_stack(find_module, resolve, [&](const RdpModule& stack) { resolve(stack.disconnect(id)); });
  });
}

}  // namespace vintral::rdp
