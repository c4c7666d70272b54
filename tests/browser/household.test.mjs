// The household screen against the real program and Wexo's own account
// server: a workspace created for the signed-in account, a member invited,
// the workspaces sent to the account's cloud copy and merged back from it,
// and what a signed-out program answers. One program serves the file, so the
// tests run in order over one store.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts } from './suite.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace@example.com', password: 'Compiler-Cobol-1959' };

describe('household screen', () => {
  const suite = signedInSuite(GRACE);
  const openHousehold = (selector) => suite.openAt('/wexo-household', selector);

  const toast = (page, text) => page.locator('app-toast-host .toast', { hasText: text }).first().waitFor();
  const card = (page, name) => page.locator('app-household .workspace-card', { has: page.locator('.workspace-name', { hasText: new RegExp(`^${name}$`) }) });
  const invoked = (page, cmd) =>
    page.waitForResponse((r) => new URL(r.url()).pathname === '/__ipc/invoke' && JSON.parse(r.request().postData() ?? '{}').cmd === cmd);
  /** Presses "Sync" and waits for the push, the pull and the new list; resolves with the pull's answer. */
  const syncOnScreen = async (page) => {
    const [pushed, pulled, listed] = ['household_sync_push', 'household_sync_pull', 'household_workspace_list'].map((cmd) => invoked(page, cmd));
    await page.getByRole('button', { name: 'Sync' }).click();
    assert.equal((await pushed).status(), 200, await (await pushed).text());
    assert.equal((await pulled).status(), 200, await (await pulled).text());
    await listed;
    await page.getByRole('button', { name: 'Sync', exact: true }).waitFor();
    return (await pulled).json();
  };
  const createWorkspace = async (page, name) => {
    await page.getByRole('button', { name: 'New Workspace' }).click();
    await page.getByLabel('Workspace Name').fill(name);
    await page.getByRole('button', { name: 'Create', exact: true }).click();
  };

  it('creates a workspace for the signed-in account, invites a member and syncs through the cloud', async () => {
    const { page } = await openHousehold('app-household .state-card');
    assert.equal(await page.title(), 'Household | Wexo App');
    assert.deepEqual(await texts(page.locator('app-household .state-card').locator('h2, p')), [
      'Create Household Workspace',
      'Combine finances with a partner or family',
    ]);
    await screenshotStates(page, 'household-empty');

    await createWorkspace(page, '  Hopper Family  ');
    await toast(page, 'Workspace created');
    const status = await answer(page, 'cloud_account_status', {});
    const [stored] = (await answer(page, 'household_workspace_list', {})).workspaces;
    // The trimmed name, owned by the account the program is signed in to.
    assert.equal(stored.name, 'Hopper Family');
    assert.equal(stored.owner_user_id, status.account.id);
    assert.equal(squash(await card(page, 'Hopper Family').locator('.workspace-names .muted').innerText()), `Created ${stored.created_at}`);

    // The owner is the workspace's administrator, who cannot be removed.
    const hopper = card(page, 'Hopper Family');
    await hopper.getByRole('button', { name: 'Members' }).click();
    await hopper.locator('.member').first().waitFor();
    assert.deepEqual(await texts(hopper.locator('.member')), ['OW Owner admin · active']);
    assert.equal(await hopper.getByRole('button', { name: 'Remove' }).count(), 0);

    await hopper.getByLabel('Name').fill('Alan Turing');
    await hopper.getByLabel('Email / ID').fill('alan@example');
    await hopper.getByRole('button', { name: 'Invite' }).click();
    await toast(page, 'Enter a valid email address.');
    await hopper.getByLabel('Email / ID').fill('  alan@example.com ');
    await hopper.getByRole('button', { name: 'Invite' }).click();
    await toast(page, 'Invited Alan Turing');
    await hopper.locator('.member', { hasText: 'Alan Turing' }).waitFor();
    assert.deepEqual(await texts(hopper.locator('.member')), ['OW Owner admin · active', 'AL Alan Turing member · pending Remove']);
    const members = (await answer(page, 'household_member_list', { workspace_id: stored.workspace_id })).members;
    assert.deepEqual(
      members.map(({ user_id, display_name, role }) => ({ user_id, display_name, role })),
      [
        { user_id: status.account.id, display_name: 'Owner', role: 'admin' },
        { user_id: 'alan@example.com', display_name: 'Alan Turing', role: 'member' },
      ],
    );
    await screenshotStates(page, 'household-members');

    // Sync sends the workspace to the account's cloud copy.
    assert.equal((await syncOnScreen(page)).merged_workspaces, 1);
    await card(page, 'Hopper Family').waitFor();
    assert.equal(await page.locator('app-household .banner').count(), 0);

    // A workspace lost here comes back from the cloud copy, with its members,
    // beside one that only this program has, which goes to the cloud in turn.
    await answer(page, 'household_workspace_delete', { workspace_id: stored.workspace_id });
    await visit(page, suite.wexo.origin, '/wexo-household', 'app-household .state-card');
    await createWorkspace(page, 'Flat Share');
    await toast(page, 'Workspace created');
    assert.deepEqual(await texts(page.locator('app-household .workspace-name')), ['Flat Share']);
    assert.equal((await syncOnScreen(page)).merged_workspaces, 2);
    await card(page, 'Hopper Family').waitFor();
    assert.deepEqual((await texts(page.locator('app-household .workspace-name'))).sort(), ['Flat Share', 'Hopper Family']);
    const back = card(page, 'Hopper Family');
    await back.getByRole('button', { name: 'Members' }).click();
    await back.locator('.member', { hasText: 'Alan Turing' }).waitFor();
    assert.deepEqual(await texts(back.locator('.member-name')), ['Owner', 'Alan Turing']);

    // Removing asks first; the member leaves the list.
    page.once('dialog', (dialog) => {
      assert.equal(dialog.message(), 'Remove this member from the workspace?');
      void dialog.accept();
    });
    await back.getByRole('button', { name: 'Remove' }).click();
    await toast(page, 'Member removed');
    assert.deepEqual(await texts(back.locator('.member-name')), ['Owner']);
    await screenshotStates(page, 'household-synced');

    // Deleting asks with the name; dismissing it sends nothing.
    let deletes = 0;
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/__ipc/invoke' && JSON.parse(request.postData() ?? '{}').cmd === 'household_workspace_delete') deletes += 1;
    });
    page.once('dialog', (dialog) => {
      assert.equal(dialog.message(), 'Delete "Flat Share"?\n\nAll members will lose access. This cannot be undone.');
      void dialog.dismiss();
    });
    await card(page, 'Flat Share').getByRole('button', { name: 'Delete' }).click();
    assert.equal((await answer(page, 'household_workspace_list', {})).workspaces.length, 2);
    assert.equal(deletes, 0);
  });

  it('signed out, asks to sign in for a sync and refuses a new workspace', async () => {
    const { page } = await openHousehold('app-household .workspace-card');
    // The program's session ends while the screen is open.
    await answer(page, 'cloud_logout', {});
    await page.getByRole('button', { name: 'Sync' }).click();
    const banner = page.locator('app-household .banner');
    await banner.waitFor();
    assert.equal(squash(await banner.locator('.banner-text').innerText()), 'Sign in to your Wexo cloud account to sync household data.');
    await screenshotStates(page, 'household-signed-out');
    await banner.getByRole('button', { name: 'Dismiss' }).click();
    await banner.waitFor({ state: 'detached' });

    // The owner of a workspace is the signed-in account: with none, nothing is created.
    await createWorkspace(page, 'Lovelace Home');
    await toast(page, 'Failed to create workspace.');
    assert.equal(await page.getByLabel('Workspace Name').inputValue(), 'Lovelace Home');
    assert.deepEqual(
      (await answer(page, 'household_workspace_list', {})).workspaces.map((w) => w.name).sort(),
      ['Flat Share', 'Hopper Family'],
    );
  });
});
