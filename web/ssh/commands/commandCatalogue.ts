export interface CommandEntry {
  id: string;
  category: string;
  title: string;
  /** The shell command line, as the user would type it. */
  command: string;
  description: string;
}

export const COMMAND_CATALOGUE: readonly CommandEntry[] = [
  { id: "sys-1", category: "System", title: "Check OS Release", command: "cat /etc/os-release", description: "Displays detailed information about the Linux distribution" },
  { id: "sys-2", category: "System", title: "System Uptime", command: "uptime -p", description: "Shows how long the system has been running" },
  { id: "sys-3", category: "System", title: "List Users", command: "cat /etc/passwd | cut -d: -f1", description: "Lists all user accounts on the system" },
  { id: "net-1", category: "Network", title: "Active Ports", command: "ss -tulpn", description: "Shows all listening ports and the processes using them" },
  { id: "net-2", category: "Network", title: "Public IP", command: "curl ifconfig.me", description: "Retrieves the external public IP address" },
  { id: "net-3", category: "Network", title: "Ping Google DNS", command: "ping -c 4 8.8.8.8", description: "Tests internet connectivity by pinging Google" },
  { id: "disk-1", category: "Disk & Memory", title: "Disk Usage", command: "df -h", description: "Displays human-readable disk space usage" },
  { id: "disk-2", category: "Disk & Memory", title: "Directory Size", command: "du -sh *", description: "Shows the size of files and directories in current path" },
  { id: "disk-3", category: "Disk & Memory", title: "Free Memory", command: "free -m", description: "Displays total, used, and free memory in MB" },
  { id: "dkr-1", category: "Docker", title: "List Containers", command: "docker ps -a", description: "Lists all running and stopped Docker containers" },
  { id: "dkr-2", category: "Docker", title: "Docker Stats", command: "docker stats --no-stream", description: "Shows CPU and memory usage for all containers" },
  { id: "dkr-3", category: "Docker", title: "Prune System", command: "docker system prune -a -f", description: "Removes all unused containers, networks, images" },
  { id: "proc-1", category: "Processes", title: "Top Processes by CPU", command: "ps -eo pid,ppid,cmd,%mem,%cpu --sort=-%cpu | head", description: "Shows the processes consuming the most CPU" },
  { id: "proc-2", category: "Processes", title: "Top Processes by RAM", command: "ps -eo pid,ppid,cmd,%mem,%cpu --sort=-%mem | head", description: "Shows the processes consuming the most memory" },
];

export const ALL_CATEGORIES = "All";

/** "All", then each category of the catalogue in the order it first appears. */
export function commandCategories(catalogue: readonly CommandEntry[]): string[] {
  return [ALL_CATEGORIES, ...new Set(catalogue.map((entry) => entry.category))];
}

/** Entries of the chosen category whose title or command holds the search text, ignoring case. */
export function filterCommands(catalogue: readonly CommandEntry[], category: string, search: string): CommandEntry[] {
  const needle = search.toLowerCase();
  return catalogue.filter(
    (entry) =>
      (category === ALL_CATEGORIES || entry.category === category) &&
      (entry.title.toLowerCase().includes(needle) || entry.command.toLowerCase().includes(needle)),
  );
}
