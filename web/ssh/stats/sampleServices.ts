export interface SampleService {
  name: string;
  isRunning: boolean;
}

/** Fixed sample rows of the dashboard's services card: no host command reports services yet. */
export const SAMPLE_SERVICES: readonly SampleService[] = [
  { name: "sshd", isRunning: true },
  { name: "nginx", isRunning: true },
  { name: "docker", isRunning: true },
  { name: "postgresql", isRunning: false },
  { name: "redis", isRunning: true },
];

export const SERVICE_FILTERS = ["All", "Running", "Failed"] as const;
export type ServiceFilter = (typeof SERVICE_FILTERS)[number];

export function filterServices(services: readonly SampleService[], filter: ServiceFilter): SampleService[] {
  return services.filter((s) => filter === "All" || s.isRunning === (filter === "Running"));
}
