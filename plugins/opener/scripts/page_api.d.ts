// Types of the page API: the opener module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- opener ----
  interface OpenerModule {
    openUrl(url: string, withProgram?: string): Promise<void>
    openPath(path: string, withProgram?: string): Promise<void>
    revealItemInDir(paths: string | string[]): Promise<void>
  }
}
