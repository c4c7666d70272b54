import { Routes } from '@angular/router';

import { pageTitle } from './core/routing/page-title';
import { NotFound } from './not-found/not-found';

/** Every address of the page and its screen; the first route whose path matches wins. */
export const routes: Routes = [
  { path: '**', component: NotFound, title: pageTitle('Not Found') },
];
