// Types of the page API: the app module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- app ----
  type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis' | 'app' | 'dmg' | string

  interface AppModule {
    getName(): Promise<string>
    getVersion(): Promise<string>
    getIdentifier(): Promise<string>
    getShellVersion(): Promise<string>
    getBundleType(): Promise<BundleType | null>
    show(): Promise<void>
    hide(): Promise<void>
    // null follows the system's theme again.
    setTheme(theme?: Theme | null): Promise<void>
    setDockVisibility(visible: boolean): Promise<void>
    defaultWindowIcon(): Promise<Image | null>
    fetchDataStoreIdentifiers(): Promise<number[][]>
    removeDataStore(uuid: number[]): Promise<void>
  }
}
