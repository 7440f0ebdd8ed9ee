#include "rdp/register_rdp_commands.h"

#include "lib/command_args.h"
#include "lib/dispatcher.h"
#include "rdp/control_commands.h"
#include "rdp/input_events.h"
#include "rdp/rdp_connect.h"

namespace vintral::rdp {

void register_rdp_commands() {
  set_record_decoder(ArgType::KeyEvent, check_key_event);
  set_record_decoder(ArgType::MouseEvent, check_mouse_event);

  bind_async_command("rdp_connect", [](CommandArgs args, Resolver resolve) {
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
    resolve(rdp_connect(std::move(request)));
  });

  bind_async_command("rdp_is_connected", [](CommandArgs args, Resolver resolve) {
    resolve(CommandResult::success(is_connected(args.text("id"))));
  });

  bind_async_command("rdp_send_key", [](CommandArgs args, Resolver resolve) {
    auto key = decode_key_event(args.record("event"));
    resolve(send_session_command(args.text("id"), std::get<KeyEvent>(key)));
  });

  bind_async_command("rdp_send_mouse", [](CommandArgs args, Resolver resolve) {
    auto mouse = decode_mouse_event(args.record("event"));
    resolve(send_session_command(args.text("id"), std::get<MouseEvent>(mouse)));
  });

  bind_async_command("rdp_resize", [](CommandArgs args, Resolver resolve) {
    resolve(send_session_command(args.text("id"), ResizeRequest{args.u16("width"), args.u16("height")}));
  });

  bind_async_command("rdp_request_redraw", [](CommandArgs args, Resolver resolve) {
    resolve(request_redraw(args.text("id")));
  });

  bind_async_command("rdp_disconnect", [](CommandArgs args, Resolver resolve) {
    resolve(disconnect_session(args.text("id")));
  });
}

}  // namespace vintral::rdp
