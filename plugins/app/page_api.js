  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the app module.
  // ---- app ----

  const appCall = plugin('app')
  const app = Object.freeze({
    getName: () => appCall('name'),
    getVersion: () => appCall('version'),
    getIdentifier: () => appCall('identifier'),
    getShellVersion: () => appCall('shell_version'),
    getBundleType: () => appCall('bundle_type'),
    show: () => appCall('app_show'),
    hide: () => appCall('app_hide'),
    setTheme: (theme = null) => appCall('set_app_theme', { theme }),
    setDockVisibility: (visible) => appCall('set_dock_visibility', { visible }),
    defaultWindowIcon: async () => {
      const rid = await appCall('default_window_icon')
      return rid == null ? null : new Image(rid)
    },
    fetchDataStoreIdentifiers: () => appCall('fetch_data_store_identifiers'),
    removeDataStore: (uuid) => appCall('remove_data_store', { uuid })
  })

