// The page API bundle, window.__SHELL__, joined from the parts page_api_parts.txt lists, as the
// application's build joins them, and its declarations; for the node tests and the npm package.
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'

// The lines of page_api_parts.txt: the parts' paths, in the order they are joined.
function pageApiParts(root) {
  return readFileSync(join(root, 'bridge/scripts/page_api_parts.txt'), 'utf8')
    .split('\n')
    .filter((line) => line && !line.startsWith('#'))
}

export function pageApiBundle(root) {
  return pageApiParts(root)
    .map((part) => readFileSync(join(root, part), 'utf8'))
    .join('')
}

// The page API's declarations: the shell's own, then each plugin's in the order the bundle
// defines their modules (those of plugins outside it, like the opener's, last), in one text.
export function pageApiDeclarations(root) {
  const plugins = join(root, 'plugins')
  const bundled = pageApiParts(root)
    .map((part) => /^plugins\/([^/]+)\//.exec(part))
    .filter(Boolean)
    .map((m) => m[1])
  const others = readdirSync(plugins).sort().filter((name) => !bundled.includes(name))
  const parts = [...bundled, ...others]
    .flatMap((name) => [join(plugins, name, 'page_api.d.ts'), join(plugins, name, 'scripts', 'page_api.d.ts')])
    .filter(existsSync)
  return [join(root, 'bridge/scripts/page_api.d.ts'), ...parts]
    .map((path) => readFileSync(path, 'utf8'))
    .join('\n')
}
