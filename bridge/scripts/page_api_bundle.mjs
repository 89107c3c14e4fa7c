// The page API bundle, window.__SHELL__, joined from the parts page_api_parts.txt lists, as the
// application's build joins them; for the node tests and the npm package.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'

export function pageApiBundle(root) {
  return readFileSync(join(root, 'bridge/scripts/page_api_parts.txt'), 'utf8')
    .split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .map((part) => readFileSync(join(root, part), 'utf8'))
    .join('')
}
