// Types of the page API: the path module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- path ----
  type BaseDirectoryName =
    | 'Audio'
    | 'Cache'
    | 'Config'
    | 'Data'
    | 'LocalData'
    | 'Document'
    | 'Download'
    | 'Picture'
    | 'Public'
    | 'Video'
    | 'Resource'
    | 'Temp'
    | 'AppConfig'
    | 'AppData'
    | 'AppLocalData'
    | 'AppCache'
    | 'AppLog'
    | 'Desktop'
    | 'Executable'
    | 'Font'
    | 'Home'
    | 'Runtime'
    | 'Template'

  interface PathModule {
    BaseDirectory: { readonly [K in BaseDirectoryName]: K }
    resolveDirectory(base: BaseDirectoryName, path?: string | null): Promise<string>
    audioDir(): Promise<string>
    cacheDir(): Promise<string>
    configDir(): Promise<string>
    dataDir(): Promise<string>
    localDataDir(): Promise<string>
    documentDir(): Promise<string>
    downloadDir(): Promise<string>
    pictureDir(): Promise<string>
    publicDir(): Promise<string>
    videoDir(): Promise<string>
    resourceDir(): Promise<string>
    tempDir(): Promise<string>
    appConfigDir(): Promise<string>
    appDataDir(): Promise<string>
    appLocalDataDir(): Promise<string>
    appCacheDir(): Promise<string>
    appLogDir(): Promise<string>
    desktopDir(): Promise<string>
    executableDir(): Promise<string>
    fontDir(): Promise<string>
    homeDir(): Promise<string>
    runtimeDir(): Promise<string>
    templateDir(): Promise<string>
    sep(): string
    delimiter(): string
    resolve(...paths: string[]): Promise<string>
    normalize(path: string): Promise<string>
    join(...paths: string[]): Promise<string>
    dirname(path: string): Promise<string>
    extname(path: string): Promise<string>
    basename(path: string, ext?: string): Promise<string>
    isAbsolute(path: string): Promise<boolean>
  }
}
