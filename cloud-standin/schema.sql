-- The cloud project's definition: the four tables of the inventory, each row
-- owned by one account and visible to that account alone, the account deletion
-- procedure and the realtime feed of the inventory tables.
--
-- Ids are kept as text exactly as the application made them, so that the
-- credential names derived from them still match after a round trip.

create table public.servers (
  id text primary key,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null,
  host text not null,
  port integer not null default 22,
  username text not null default '',
  auth_method text not null default 'password',
  private_key_id text,
  group_id text,
  "group" text,
  environment text not null default 'other',
  colour text not null default '#00FF41',
  tags text[] default '{}',
  order_index integer not null default 0,
  notes text,
  updated_at timestamptz not null default now(),
  connection_type text default 'ssh',
  use_mosh boolean default false,
  vnc_port integer,
  rdp_port integer
);

create table public.server_groups (
  id text primary key,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null,
  colour text not null default '#00FF41',
  order_index integer not null default 0,
  parent_id text
);

create table public.devices (
  id text primary key,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null,
  type text,
  last_active timestamptz,
  has_active_sessions boolean
);

create table public.user_settings (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  ui_font text,
  updated_at timestamptz not null default now()
);

create index servers_user_order on public.servers (user_id, order_index);
create index server_groups_user_order on public.server_groups (user_id, order_index);
create index devices_user_last_active on public.devices (user_id, last_active desc);

-- Row ownership: an account reads, writes and deletes only its own rows.
do $$
declare
  t text;
begin
  foreach t in array array['servers', 'server_groups', 'devices', 'user_settings'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format(
      'create policy own_rows_select on public.%I for select to authenticated
         using (user_id = (select auth.uid()))', t);
    execute format(
      'create policy own_rows_insert on public.%I for insert to authenticated
         with check (user_id = (select auth.uid()))', t);
    execute format(
      'create policy own_rows_update on public.%I for update to authenticated
         using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()))', t);
    execute format(
      'create policy own_rows_delete on public.%I for delete to authenticated
         using (user_id = (select auth.uid()))', t);
  end loop;
end
$$;

-- Deletes the calling account; its rows go with it.
create function public.delete_user() returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  if auth.uid() is null then
    raise exception 'Not authenticated' using errcode = '42501';
  end if;
  delete from auth.users where id = auth.uid();
end
$$;

revoke execute on function public.delete_user() from public, anon;
grant execute on function public.delete_user() to authenticated;

alter publication supabase_realtime add table public.servers, public.server_groups;
