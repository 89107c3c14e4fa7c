// The opener's page scripts in a fake window: which clicks the link handler sends to the
// desktop, and what the page-API module calls.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import vm from 'node:vm'
import { readFileSync } from 'node:fs'

const source = (name) =>
  readFileSync(new URL(`../../../plugins/opener/scripts/${name}.js`, import.meta.url), 'utf8')

function makePage({ withApi = true } = {}) {
  const page = { calls: [], clickListeners: [] }
  const context = {
    URL,
    document: { baseURI: 'https://front.example/app/' },
    addEventListener(type, listener) {
      if (type === 'click') page.clickListeners.push(listener)
    },
    __SHELL_INTERNALS__: {
      invoke: (command, args) => {
        page.calls.push({ command, args: JSON.parse(JSON.stringify(args)) })
        return Promise.resolve(null)
      }
    }
  }
  // The page API's core module, whose invoke the opener's module calls.
  if (withApi) context.__SHELL__ = { core: { invoke: context.__SHELL_INTERNALS__.invoke } }
  vm.createContext(context)
  vm.runInContext('var window = globalThis', context)
  vm.runInContext(source('link_handler'), context)
  vm.runInContext(source('page_api'), context)
  page.window = context
  page.click = (link, init = {}) => {
    const event = {
      button: 0, defaultPrevented: false, ctrlKey: false, shiftKey: false, metaKey: false,
      altKey: false, ...init,
      composedPath: () => [{ nodeName: 'SPAN' }, link, { nodeName: 'BODY' }].filter(Boolean),
      preventDefault() { this.defaultPrevented = true }
    }
    for (const listener of page.clickListeners) listener(event)
    return event.defaultPrevented
  }
  return page
}

const link = (href, target = '') => ({ nodeName: 'A', href, target })

test('the link handler sends new-tab and modified clicks on external links to open_url', () => {
  const cases = [
    [link('https://example.com/a?b#c', '_blank'), {}, 'https://example.com/a?b#c'],
    [link('mailto:someone@example.com', '_blank'), {}, 'mailto:someone@example.com'],
    [link('tel:+4912345', '_blank'), {}, 'tel:+4912345'],
    [link('http://example.com/'), { ctrlKey: true }, 'http://example.com/'],
    [link('https://example.com/'), { shiftKey: true }, 'https://example.com/'],
    [{ nodeName: 'a', href: { baseVal: 'https://svg.example/' }, target: '_blank' }, {},
      'https://svg.example/'],
    [link('https://example.com/'), {}, null], // a plain click navigates in the web view
    [link('javascript:void(0)', '_blank'), {}, null],
    [link('file:///etc/passwd', '_blank'), {}, null],
    [link('https://example.com/', '_blank'), { button: 1 }, null],
    [link('https://example.com/', '_blank'), { altKey: true }, null],
    [link('https://example.com/', '_blank'), { metaKey: true }, null],
    [link('https://example.com/', '_blank'), { defaultPrevented: true }, null],
    [link('', '_blank'), {}, null],
    [null, { ctrlKey: true }, null]
  ]
  for (const [target, init, opened] of cases) {
    const page = makePage()
    const prevented = page.click(target, init)
    const label = JSON.stringify({ target, init })
    if (opened === null) {
      assert.deepEqual(page.calls, [], label)
      assert.equal(prevented, Boolean(init.defaultPrevented), label)
    } else {
      assert.deepEqual(page.calls, [{ command: 'plugin:opener|open_url', args: { url: opened } }], label)
      assert.equal(prevented, true, label)
    }
  }
})

test('the page-API module wraps the three commands', async () => {
  const page = makePage()
  const { opener } = page.window.__SHELL__
  assert.equal(await opener.openUrl('https://example.com'), undefined)
  await opener.openUrl('https://example.com', 'firefox')
  await opener.openPath('/tmp/a')
  await opener.revealItemInDir('/tmp/a')
  await opener.revealItemInDir(['/tmp/a', '/tmp/b'])
  assert.deepEqual(page.calls, [
    { command: 'plugin:opener|open_url', args: { url: 'https://example.com' } },
    { command: 'plugin:opener|open_url', args: { url: 'https://example.com', with: 'firefox' } },
    { command: 'plugin:opener|open_path', args: { path: '/tmp/a' } },
    { command: 'plugin:opener|reveal_item_in_dir', args: { paths: ['/tmp/a'] } },
    { command: 'plugin:opener|reveal_item_in_dir', args: { paths: ['/tmp/a', '/tmp/b'] } }
  ])
  assert.ok(Object.isFrozen(opener))
})

test('without the page API the module adds nothing', () => {
  const page = makePage({ withApi: false })
  assert.equal(page.window.__SHELL__, undefined)
})
