/** How long the assistant "thinks" before it answers. */
export const ASSISTANT_REPLY_DELAY_MS = 1500;

const SUGGESTED_COMMAND = "sudo apt update && sudo apt upgrade -y";

/** The assistant's one canned answer, quoting the question. It works offline and calls no service. */
export function assistantReply(question: string): string {
  return `I understand you want to: "${question}". Here is the command you can use:\n\n\`${SUGGESTED_COMMAND}\``;
}
