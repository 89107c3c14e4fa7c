  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the path module.
  // ---- path ----

  const BaseDirectory = Object.freeze({
    Audio: 'Audio',
    Cache: 'Cache',
    Config: 'Config',
    Data: 'Data',
    LocalData: 'LocalData',
    Document: 'Document',
    Download: 'Download',
    Picture: 'Picture',
    Public: 'Public',
    Video: 'Video',
    Resource: 'Resource',
    Temp: 'Temp',
    AppConfig: 'AppConfig',
    AppData: 'AppData',
    AppLocalData: 'AppLocalData',
    AppCache: 'AppCache',
    AppLog: 'AppLog',
    Desktop: 'Desktop',
    Executable: 'Executable',
    Font: 'Font',
    Home: 'Home',
    Runtime: 'Runtime',
    Template: 'Template'
  })
  const pathCall = plugin('path')
  const directory = (name) => () => pathCall('resolve_directory', { directory: name, path: null })
  const dirFunctions = {}
  for (const name of Object.keys(BaseDirectory)) {
    dirFunctions[name.charAt(0).toLowerCase() + name.slice(1) + 'Dir'] = directory(name)
  }
  const pathConstants = () => internals.plugins.path || { sep: '/', delimiter: ':' }
  const path = Object.freeze({
    BaseDirectory,
    ...dirFunctions,
    // Resolves `path` against one of the base directories.
    resolveDirectory: (base, relative = null) =>
      pathCall('resolve_directory', { directory: base, path: relative }),
    sep: () => pathConstants().sep,
    delimiter: () => pathConstants().delimiter,
    resolve: (...paths) => pathCall('resolve', { paths }),
    normalize: (path) => pathCall('normalize', { path }),
    join: (...paths) => pathCall('join', { paths }),
    dirname: (path) => pathCall('dirname', { path }),
    extname: (path) => pathCall('extname', { path }),
    basename: (path, ext) => pathCall('basename', { path, ext: ext ?? null }),
    isAbsolute: (path) => pathCall('is_absolute', { path })
  })

