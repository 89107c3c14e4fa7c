  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the menu module.
  // ---- menu ----

  const menuCall = plugin('menu')

  // Every menu object lives on the native side; `kind` tells the commands which one it is.
  class MenuItemBase extends Resource {
    #id
    #kind
    constructor(rid, id, kind) {
      super(rid)
      this.#id = id
      this.#kind = kind
    }
    get id() {
      return this.#id
    }
    get kind() {
      return this.#kind
    }
    static async _create(kind, options = {}) {
      const { action, items, icon, ...rest } = options
      const handler = new internals.Channel((id) => action && action(id))
      const itemRefs = items && (await itemReferences(items))
      const [rid, id] = await menuCall('new', {
        kind,
        options: {
          ...rest,
          ...(itemRefs ? { items: itemRefs } : {}),
          ...(icon !== undefined ? { icon: imageArgument(icon) } : {})
        },
        handler
      })
      return [rid, id]
    }
    [TO_IPC_KEY]() {
      return [this.rid, this.#kind]
    }
  }
  // Plain objects describe new items; each becomes a native item first, so its `action` works.
  function itemFromOptions(options) {
    if ('item' in options) return PredefinedMenuItem.new(options)
    if ('items' in options) return Submenu.new(options)
    if ('checked' in options) return CheckMenuItem.new(options)
    if ('icon' in options) return IconMenuItem.new(options)
    return MenuItem.new(options)
  }
  async function itemReferences(items) {
    const made = await Promise.all(
      [].concat(items).map((item) => (item instanceof MenuItemBase ? item : itemFromOptions(item)))
    )
    return made.map((item) => [item.rid, item.kind])
  }

  function itemFromReply({ rid, id, kind }) {
    const classes = { MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem, Submenu, Menu }
    const Class = classes[kind] || MenuItem
    return new Class(rid, id, kind)
  }

  // Shared by Menu and Submenu: the list of items.
  const containerMethods = {
    async append(items) {
      await menuCall('append', { rid: this.rid, kind: this.kind, items: await itemReferences(items) })
    },
    async prepend(items) {
      await menuCall('prepend', { rid: this.rid, kind: this.kind, items: await itemReferences(items) })
    },
    async insert(items, position) {
      await menuCall('insert', {
        rid: this.rid,
        kind: this.kind,
        items: await itemReferences(items),
        position
      })
    },
    async remove(item) {
      await menuCall('remove', { rid: this.rid, kind: this.kind, item: [item.rid, item.kind] })
    },
    async removeAt(position) {
      const found = await menuCall('remove_at', { rid: this.rid, kind: this.kind, position })
      return found ? itemFromReply(found) : null
    },
    async items() {
      return (await menuCall('items', { rid: this.rid, kind: this.kind })).map(itemFromReply)
    },
    async get(id) {
      const found = await menuCall('get', { rid: this.rid, kind: this.kind, id })
      return found ? itemFromReply(found) : null
    },
    // At the cursor when `at` is left out; `window` is a label, the calling window by default.
    async popup(at, window) {
      await menuCall('popup', {
        rid: this.rid,
        kind: this.kind,
        window: window && window.label ? window.label : window ?? null,
        at: at ?? null
      })
    }
  }
  const textMethods = {
    text() {
      return menuCall('text', { rid: this.rid, kind: this.kind })
    },
    async setText(text) {
      await menuCall('set_text', { rid: this.rid, kind: this.kind, text })
    },
    isEnabled() {
      return menuCall('is_enabled', { rid: this.rid, kind: this.kind })
    },
    async setEnabled(enabled) {
      await menuCall('set_enabled', { rid: this.rid, kind: this.kind, enabled })
    }
  }

  class MenuItem extends MenuItemBase {
    static async new(options) {
      return new MenuItem(...(await MenuItemBase._create('MenuItem', options)), 'MenuItem')
    }
    async setAccelerator(accelerator) {
      await menuCall('set_accelerator', { rid: this.rid, kind: this.kind, accelerator })
    }
  }
  Object.assign(MenuItem.prototype, textMethods)

  class CheckMenuItem extends MenuItem {
    static async new(options) {
      return new CheckMenuItem(...(await MenuItemBase._create('Check', options)), 'Check')
    }
    isChecked() {
      return menuCall('is_checked', { rid: this.rid, kind: this.kind })
    }
    async setChecked(checked) {
      await menuCall('set_checked', { rid: this.rid, kind: this.kind, checked })
    }
  }

  class IconMenuItem extends MenuItem {
    static async new(options) {
      return new IconMenuItem(...(await MenuItemBase._create('Icon', options)), 'Icon')
    }
    async setIcon(icon) {
      await menuCall('set_icon', { rid: this.rid, kind: this.kind, icon: imageArgument(icon) })
    }
  }

  // The usual items: separators, copy, paste, quit... `item` names one, as in
  // { item: 'Separator' } or { item: { About: { name: 'Velmora' } } }.
  class PredefinedMenuItem extends MenuItemBase {
    static async new(options) {
      return new PredefinedMenuItem(
        ...(await MenuItemBase._create('Predefined', options)),
        'Predefined'
      )
    }
  }
  Object.assign(PredefinedMenuItem.prototype, {
    text: textMethods.text,
    setText: textMethods.setText
  })

  class Submenu extends MenuItemBase {
    static async new(options) {
      return new Submenu(...(await MenuItemBase._create('Submenu', options)), 'Submenu')
    }
    async setAsWindowsMenuForNSApp() {
      await menuCall('set_as_windows_menu_for_nsapp', { rid: this.rid })
    }
    async setAsHelpMenuForNSApp() {
      await menuCall('set_as_help_menu_for_nsapp', { rid: this.rid })
    }
    async setIcon(icon) {
      await menuCall('set_icon', { rid: this.rid, kind: this.kind, icon: imageArgument(icon) })
    }
  }
  Object.assign(Submenu.prototype, containerMethods, textMethods)

  class Menu extends MenuItemBase {
    static async new(options) {
      return new Menu(...(await MenuItemBase._create('Menu', options)), 'Menu')
    }
    // The menu a desktop application usually has: the application, edit and window menus.
    static async default() {
      const [rid, id] = await menuCall('create_default')
      return new Menu(rid, id, 'Menu')
    }
    async setAsAppMenu() {
      const previous = await menuCall('set_as_app_menu', { rid: this.rid })
      return previous ? new Menu(previous[0], previous[1], 'Menu') : null
    }
    // Gives the window (a label, the calling window by default) this menu as its menu bar.
    async setAsWindowMenu(window) {
      const previous = await menuCall('set_as_window_menu', {
        rid: this.rid,
        window: window && window.label ? window.label : window ?? null
      })
      return previous ? new Menu(previous[0], previous[1], 'Menu') : null
    }
  }
  Object.assign(Menu.prototype, containerMethods)

  const menu = Object.freeze({
    Menu,
    Submenu,
    MenuItem,
    CheckMenuItem,
    IconMenuItem,
    PredefinedMenuItem
  })

