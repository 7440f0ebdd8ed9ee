// The driver's HTTP client is imported by file path (its folder has no package export); the types
// are those of "selenium-webdriver/http".
declare module "selenium-webdriver/http/index.js" {
  export * from "selenium-webdriver/http";
}
