// Build settings of the Settings screen (see web/.env).
interface ImportMetaEnv {
  readonly VITE_AI_API_HOST?: string;
  readonly VITE_SUPPORT_EMAIL?: string;
}
