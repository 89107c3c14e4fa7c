// Types of the page API: the menu module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- menu ----
  type MenuItemKind = 'MenuItem' | 'Check' | 'Icon' | 'Predefined' | 'Submenu' | 'Menu'

  interface MenuItemOptions {
    id?: string
    text: string
    enabled?: boolean
    // For example "CmdOrCtrl+Shift+N".
    accelerator?: string
    // Called with the item's id when the user picks it.
    action?: (id: string) => void
  }
  interface CheckMenuItemOptions extends MenuItemOptions {
    checked?: boolean
  }
  interface IconMenuItemOptions extends MenuItemOptions {
    icon?: ImageSource
  }
  type PredefinedItem =
    | 'Separator'
    | 'Copy'
    | 'Cut'
    | 'Paste'
    | 'SelectAll'
    | 'Undo'
    | 'Redo'
    | 'Minimize'
    | 'Maximize'
    | 'Fullscreen'
    | 'Hide' // macOS only, as HideOthers and ShowAll
    | 'HideOthers'
    | 'ShowAll'
    | 'CloseWindow'
    | 'Quit'
    // macOS application items: they keep their place in the menu but are not shown elsewhere.
    | 'Services'
    | 'BringAllToFront'
    // Left out: the application's name, version and copyright.
    | { About: { name?: string; version?: string; copyright?: string } | null }
  interface PredefinedMenuItemOptions {
    item: PredefinedItem
    text?: string
  }
  type MenuEntry =
    | MenuItem
    | CheckMenuItem
    | IconMenuItem
    | PredefinedMenuItem
    | Submenu
    | MenuItemOptions
    | PredefinedMenuItemOptions
  interface SubmenuOptions {
    id?: string
    text: string
    enabled?: boolean
    icon?: ImageSource
    items?: MenuEntry[]
  }
  interface MenuOptions {
    id?: string
    items?: MenuEntry[]
  }
  type WindowRef = string | { label: string }

  class MenuItemBase extends Resource {
    readonly id: string
    readonly kind: MenuItemKind
  }
  interface TextAndState {
    text(): Promise<string>
    setText(text: string): Promise<void>
    isEnabled(): Promise<boolean>
    setEnabled(enabled: boolean): Promise<void>
  }
  interface ItemList {
    append(items: MenuEntry | MenuEntry[]): Promise<void>
    prepend(items: MenuEntry | MenuEntry[]): Promise<void>
    insert(items: MenuEntry | MenuEntry[], position: number): Promise<void>
    remove(item: MenuItemBase): Promise<void>
    removeAt(position: number): Promise<MenuItemBase | null>
    items(): Promise<MenuItemBase[]>
    get(id: string): Promise<MenuItemBase | null>
    // At the cursor when `at` is left out, in the calling window by default.
    popup(at?: Position, window?: WindowRef): Promise<void>
  }
  interface MenuItem extends TextAndState {}
  class MenuItem extends MenuItemBase {
    static new(options: MenuItemOptions): Promise<MenuItem>
    setAccelerator(accelerator: string | null): Promise<void>
  }
  class CheckMenuItem extends MenuItem {
    static new(options: CheckMenuItemOptions): Promise<CheckMenuItem>
    isChecked(): Promise<boolean>
    setChecked(checked: boolean): Promise<void>
  }
  class IconMenuItem extends MenuItem {
    static new(options: IconMenuItemOptions): Promise<IconMenuItem>
    setIcon(icon: ImageSource | null): Promise<void>
  }
  class PredefinedMenuItem extends MenuItemBase {
    static new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem>
    text(): Promise<string>
    setText(text: string): Promise<void>
  }
  interface Submenu extends ItemList, TextAndState {}
  class Submenu extends MenuItemBase {
    static new(options: SubmenuOptions): Promise<Submenu>
    setIcon(icon: ImageSource | null): Promise<void>
    // macOS's Window and Help menus; elsewhere these succeed and change nothing.
    setAsWindowsMenuForNSApp(): Promise<void>
    setAsHelpMenuForNSApp(): Promise<void>
  }
  interface Menu extends ItemList {}
  class Menu extends MenuItemBase {
    static new(options?: MenuOptions): Promise<Menu>
    static default(): Promise<Menu>
    // Resolve to the menu that held the place before, if any. The application menu is the menu
    // bar of every window without a window menu of its own. A menu bar lasts as long as the
    // document that set it.
    setAsAppMenu(): Promise<Menu | null>
    setAsWindowMenu(window?: WindowRef): Promise<Menu | null>
  }
  interface MenuModule {
    Menu: typeof Menu
    Submenu: typeof Submenu
    MenuItem: typeof MenuItem
    CheckMenuItem: typeof CheckMenuItem
    IconMenuItem: typeof IconMenuItem
    PredefinedMenuItem: typeof PredefinedMenuItem
  }
}
