import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { WorkspaceStore } from '../session/workspace-store';
import { routes } from './app.routes';
import { targetPage } from './page-sync';

describe('page sync', () => {
  it.each([
    [false, false, '/welcome'],
    [true, false, '/empty'],
    [true, true, '/editor'],
    [false, true, '/welcome'],
  ])('workspace %s, document %s shows %s', (hasWorkspace, hasDocument, page) => {
    expect(targetPage(hasWorkspace, hasDocument)).toBe(page);
  });
});

@Component({ template: '' })
class Blank {}

describe('route guards', () => {
  // The real table, with pages that do not need the session's services.
  const blankRoutes = routes.map(function blank(r): typeof r {
    return { ...r, ...(r.loadComponent ? { loadComponent: () => Blank } : {}), ...(r.children ? { children: r.children.map(blank) } : {}) };
  });

  async function navigate(url: string, arrange: (s: WorkspaceStore) => void = () => {}): Promise<string> {
    TestBed.configureTestingModule({ providers: [provideRouter(blankRoutes)] });
    arrange(TestBed.inject(WorkspaceStore));
    const harness = await RouterTestingHarness.create();
    await harness.navigateByUrl(url);
    return TestBed.inject(Router).url;
  }

  it.each([
    ['/editor', '/welcome'],
    ['/empty', '/welcome'],
    ['/', '/welcome'],
    ['/nowhere', '/welcome'],
  ])('with nothing open %s lands on %s', async (url, landed) => {
    expect(await navigate(url)).toBe(landed);
  });

  it('with only a folder open the editor address falls back to the empty page', async () => {
    expect(await navigate('/editor', (s) => s.openFolderWorkspace('/w', []))).toBe('/empty');
    TestBed.resetTestingModule();
    expect(await navigate('/', (s) => s.openFolderWorkspace('/w', []))).toBe('/empty');
  });

  it('with a document open the editor page is reachable', async () => {
    expect(await navigate('/editor', (s) => s.openSingleFile('/a.md'))).toBe('/editor');
  });
});
