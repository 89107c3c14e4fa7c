// The page API bundle, window.__SHELL__, joined from the parts page_api_parts.txt lists, as the
// application's build joins them, and its declarations; for the node tests and the npm package.
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'

export function pageApiBundle(root) {
  return readFileSync(join(root, 'bridge/scripts/page_api_parts.txt'), 'utf8')
    .split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .map((part) => readFileSync(join(root, part), 'utf8'))
    .join('')
}

// The page API's declarations: the shell's own, then each plugin's, joined in one text.
export function pageApiDeclarations(root) {
  const plugins = join(root, 'plugins')
  const parts = readdirSync(plugins)
    .sort()
    .flatMap((name) => [join(plugins, name, 'page_api.d.ts'), join(plugins, name, 'scripts', 'page_api.d.ts')])
    .filter(existsSync)
  return [join(root, 'bridge/scripts/page_api.d.ts'), ...parts]
    .map((path) => readFileSync(path, 'utf8'))
    .join('\n')
}
