import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { motion } from "motion/react";
import { Bot, CircleAlert, Send, Sparkles, User } from "lucide-react";
import { ASSISTANT_REPLY_DELAY_MS, assistantReply } from "./assistantReply";

interface ChatMessage {
  role: "user" | "assistant";
  content: string;
}

const GREETING: ChatMessage = {
  role: "assistant",
  content: "Hello! I am your Vintral AI assistant. How can I help you manage this server?",
};
const SUGGESTIONS = ["Explain error", "Find large files"];

function MessageRow({ message, children }: { message?: ChatMessage; children?: ReactNode }) {
  const fromUser = message?.role === "user";
  return (
    <div className={`flex gap-3 ${fromUser ? "flex-row-reverse" : ""}`} data-role={message?.role ?? "assistant"}>
      <div
        className={
          fromUser
            ? "flex h-6 w-6 shrink-0 items-center justify-center rounded-md border border-border bg-card text-muted"
            : "flex h-6 w-6 shrink-0 items-center justify-center rounded-md border border-green/20 bg-green/10 text-green"
        }
      >
        {fromUser ? <User size={12} aria-hidden="true" /> : <Bot size={12} aria-hidden="true" />}
      </div>
      <div
        className={
          fromUser
            ? "max-w-[220px] whitespace-pre-wrap rounded-lg rounded-tr-none border border-border bg-card p-2 font-mono text-[10px] leading-relaxed text-white"
            : "max-w-[220px] whitespace-pre-wrap rounded-lg rounded-tl-none border border-green/20 bg-black p-2 font-mono text-[10px] leading-relaxed text-muted"
        }
      >
        {message ? message.content : children}
      </div>
    </div>
  );
}

/** A local conversation beside the terminal: every question gets the same suggestion after a pause. */
export function AiAssistantPanel(_props: { sessionId: string | null }) {
  const [messages, setMessages] = useState<ChatMessage[]>([GREETING]);
  const [input, setInput] = useState("");
  const [waiting, setWaiting] = useState(false);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (input.trim() === "") return;
    const question = input;
    setInput("");
    setMessages((list) => [...list, { role: "user", content: question }]);
    setWaiting(true);
    timers.current.push(
      setTimeout(() => {
        setMessages((list) => [...list, { role: "assistant", content: assistantReply(question) }]);
        setWaiting(false);
      }, ASSISTANT_REPLY_DELAY_MS),
    );
  };

  return (
    <motion.aside
      className="flex h-full w-[300px] min-w-[300px] select-none flex-col border-l border-border bg-black"
      initial={{ x: 300, opacity: 0 }}
      animate={{ x: 0, opacity: 1 }}
      exit={{ x: 300, opacity: 0 }}
      transition={{ type: "spring", damping: 25, stiffness: 200 }}
      aria-label="Vintral AI Assistant"
    >
      <div className="flex h-8 items-center gap-2 border-b border-border px-4 py-2">
        <Sparkles size={12} color="var(--green)" aria-hidden="true" />
        <span className="font-mono text-[11px] font-bold uppercase tracking-widest text-white">Vintral AI</span>
      </div>

      <div className="flex flex-1 flex-col gap-4 overflow-y-auto p-4">
        {messages.map((message, index) => (
          <MessageRow key={index} message={message} />
        ))}
        {waiting && (
          <MessageRow>
            <span className="flex gap-1" aria-label="Assistant is typing">
              {[0, 150, 300].map((delay) => (
                <span
                  key={delay}
                  className="inline-block h-1.5 w-1.5 animate-bounce rounded-full bg-green/50"
                  style={{ animationDelay: `${delay}ms` }}
                />
              ))}
            </span>
          </MessageRow>
        )}
      </div>

      <div className="flex gap-2 overflow-x-auto border-t border-border/50 p-3">
        {SUGGESTIONS.map((label) => (
          <button
            key={label}
            type="button"
            className="shrink-0 rounded border border-border bg-card px-2 py-1 font-mono text-[9px] text-muted hover:border-green hover:text-green"
          >
            {label}
          </button>
        ))}
      </div>

      <form className="border-t border-border bg-black p-3" onSubmit={submit}>
        <div className="relative">
          <input
            type="text"
            className="w-full rounded border border-border bg-card py-2 pr-8 pl-3 font-mono text-[12px] text-white outline-none focus:border-green"
            placeholder="Ask Vintral AI..."
            value={input}
            onChange={(event) => setInput(event.target.value)}
          />
          <button
            type="submit"
            aria-label="Send"
            className="absolute top-1/2 right-2 -translate-y-1/2 text-muted hover:text-green"
          >
            <Send size={12} aria-hidden="true" />
          </button>
        </div>
        <div className="mt-2 flex items-center justify-center gap-1 text-faint">
          <CircleAlert size={9} aria-hidden="true" />
          <span className="font-mono text-[8px]">AI can make mistakes. Verify commands.</span>
        </div>
      </form>
    </motion.aside>
  );
}
